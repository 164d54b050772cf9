#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace storage_service::control {

// What the control commands keep beyond the service configuration: access rules, permissions,
// event actions, server option parameters and the other settings the console changes. Named
// tables of records (each record a list of texts) and named values, in
// DIR/config/control.conf, replaced atomically on every change, so a crash leaves the old or
// the new file. Secrets are never stored here.
//
// Safe from any thread. A change that cannot be saved leaves memory and file as they were and
// returns false with `error` naming the file.
class ControlStore {
 public:
  using Row = std::vector<std::string>;

  // Reads the file under `dataFolder` (a missing file is an empty store). Null with `error`
  // naming the file and the fault.
  static std::unique_ptr<ControlStore> Open(const std::string& dataFolder, std::string* error);
  ControlStore(const ControlStore&) = delete;
  ControlStore& operator=(const ControlStore&) = delete;

  std::vector<Row> Rows(std::string_view table) const;
  std::optional<std::string> Value(std::string_view name) const;
  // The next number of a counter (1, 2, ...), saved with the change it is used for.
  std::string NextId(std::string_view counter);

  bool SetRows(std::string_view table, std::vector<Row> rows, std::string* error);
  // Puts the counter's next number in front of `row`, appends it to `table` and drops the
  // oldest rows beyond `limit`, all in one change. The number, or "" with `error` set when the
  // change could not be saved (the counter is not used up then).
  std::string AppendNumbered(std::string_view table, std::string_view counter, Row row,
                             std::size_t limit, std::string* error);
  bool SetValue(std::string_view name, std::string value, std::string* error);

  // Held by a command across its read of a table and the rows it saves from what it read:
  // commands of several clients run at once, and without it each would save its own copy and
  // drop the others' changes. Take it before any other member is called.
  std::unique_lock<std::mutex> HoldForChange() { return std::unique_lock<std::mutex>(change_lock_); }

 private:
  ControlStore() = default;
  bool Save(const std::map<std::string, std::vector<Row>, std::less<>>& tables,
            const std::map<std::string, std::string, std::less<>>& values, std::string* error) const;

  std::string path_;
  std::mutex change_lock_;  // see HoldForChange
  mutable std::mutex lock_;
  std::map<std::string, std::vector<Row>, std::less<>> tables_;  // guarded by lock_
  std::map<std::string, std::string, std::less<>> values_;       // guarded by lock_
};

}  // namespace storage_service::control
