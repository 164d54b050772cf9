#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/memory/shared_ptr.h"
#include "foundation/profile.h"

// The transform table: how each control command is spelled as a protocol line. Read from an
// XML document with root `transform` whose `cmd` entries list the line's parts (`param`
// elements) in order; see CLVConnectTransformTo for how a line is built from them.
//
// A table is read once and then only read; it may be shared between threads.
class TransformTable {
 public:
  // One part of a line: a named part takes the value of the command's parameter `name`, a
  // literal part (no name) writes its own text.
  struct CommandParam {
    std::string name;
    std::string before;
    std::string after;
    bool clean = false;  // `cleanIfValue` present: a value equal to cleanValue drops the part
    std::string cleanValue;
    std::string groupSeparator;
    std::string ownText;
    bool noSpace = false;
    // `toLineEnd` present: the part ends the line and the server reads it to the line's end as
    // it stands, so its value may hold blanks and double quotes (the plain login's password).
    bool toLineEnd = false;
    bool group = false;
    std::map<std::string, std::string> replace;  // lower-cased value -> text written instead
    // `unlessParam`: the part is left out when the command carries that parameter, so one
    // entry can spell a command in two forms.
    std::string unlessParam;
  };

  struct CommandProperties {
    virtual ~CommandProperties() = default;
    std::string name;
    std::string moduleId;
    std::vector<SharedPtr<CommandParam>> parts;
  };

  enum class Lookup {
    kFound,
    kNoEntry,  // no entry serves the command's name and module id
    kNoTable,  // the table has no `transform` element or no entries
  };

  TransformTable() = default;
  // Reads a table from its XML text; a text that does not parse, or has no `transform` element,
  // gives an empty table.
  static TransformTable FromText(std::string_view xmlText);

  bool IsEmpty() const { return entries_.empty(); }
  // Every entry, in table order.
  const std::vector<SharedPtr<CommandProperties>>& Entries() const { return entries_; }

  // The entry for a command by the profile's selection rule. Console: the entry whose name and
  // module id equal the command's exactly (the later of two with the same key). Automation: the
  // first entry, in table order, whose name equals the command's ignoring case and, when the
  // command has a module id, whose module id equals it ignoring case; an entry without parts
  // counts as none.
  Lookup Find(Profile profile, std::string_view name, std::string_view moduleId,
              const CommandProperties** entry) const;

 private:
  std::vector<SharedPtr<CommandProperties>> entries_;  // table order
  std::map<std::string, SharedPtr<CommandProperties>> byKey_;  // "name:moduleid"
};
