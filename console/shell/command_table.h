#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The console's command table: for each command id of the menus, toolbars and context menus,
// the language keys of its caption and description and the resource id of its image. The main
// frame binds every row's image to its command and finds the command of a command-bar control
// that was built without one by its caption key.
//
// Filled once when made and never changed afterwards, so any thread may read it. Owned by the
// console's globals for the whole run.

// One row. `image` is -1 for a command without an image; such rows take part in neither lookup.
struct CommandTableRow {
  int32_t command = 0;
  int32_t image = -1;
  std::string caption;      // language key; may be empty
  std::string description;  // language key; may be empty
  int32_t state = 0;
};

class CommandTable {
 public:
  // The table's rows in their order (102 of them).
  CommandTable();
  CommandTable(const CommandTable&) = delete;
  CommandTable& operator=(const CommandTable&) = delete;

  const std::vector<CommandTableRow>& Rows() const { return rows_; }

  // The command id of the last row with an image whose caption key is `captionKey`; 0 when
  // there is none (or the key is empty).
  int32_t CommandForCaption(const std::string& captionKey) const;
  // The image that ends up bound to `command` when every row with an image is bound in order
  // (a later row replaces an earlier binding); -1 when no row binds one.
  int32_t ImageForCommand(int32_t command) const;

 private:
  // The last row with an image that `matches`; null when there is none.
  const CommandTableRow* LastRowWithImage(const std::function<bool(const CommandTableRow&)>& matches) const;

  std::vector<CommandTableRow> rows_;
};

// The program's table, which the console's globals own; a process without them (a test's window)
// gets one of its own.
const CommandTable& ConsoleCommandTable();
