/*
 * Keeps the control commands' tables and named values in memory and mirrors them to one file. Open
 * loads the file once, after which reads are answered from memory as copies. The saving changes
 * work on a copy of the maps, write the whole file through Save, and replace the members only when
 * the write succeeded. Each public read or change takes lock_ for its full length, file write
 * included, so changes reach the file one at a time.
 */
#include "platform/storage_service/control/commands/control_store.h"

#include <cstdint>
#include <cstdlib>

#include "platform/os/file_system.h"
#include "platform/storage_service/control/commands/file_bytes.h"
#include "platform/storage_service/config/record_file.h"

namespace storage_service::control {
namespace {

// Record kinds of the file: a table row ("row", table, fields...) or a value ("value", name,
// text).
constexpr char kRowKind[] = "row";
constexpr char kValueKind[] = "value";
constexpr char kHeader[] = "control commands' settings: row <table> <fields...> | value <name> <text>";

}  // namespace

std::unique_ptr<ControlStore> ControlStore::Open(const std::string& dataFolder, std::string* error) {
  // The constructor is private, which rules out std::make_unique here.
  std::unique_ptr<ControlStore> store(new ControlStore);
  store->path_ = dataFolder + "/config/control.conf";
  // Made before the read, so that the first save of a new store finds its folder.
  const os::ErrorCode made = os::MakeFolders(dataFolder + "/config");
  if (made != os::kErrorSuccess) {
    *error = "cannot create '" + dataFolder + "/config': " + os::ErrorText(made);
    return nullptr;
  }
  std::string text;
  const os::ErrorCode read = ReadFileBytes(store->path_, 0, UINT64_MAX, &text);
  if (read == os::kErrorFileNotFound || read == os::kErrorPathNotFound) return store;
  if (read != os::kErrorSuccess) {
    *error = "cannot read '" + store->path_ + "': " + os::ErrorText(read);
    return nullptr;
  }
  std::string fault;
  const auto records = ParseRecords(text, &fault);
  if (!records) {
    *error = "'" + store->path_ + "': " + fault;
    return nullptr;
  }
  for (const Record& record : *records) {
    // A row needs its kind and table but may have no fields; a value needs exactly its three
    // parts.
    if (record.size() >= 2 && record[0] == kRowKind) {
      store->tables_[record[1]].emplace_back(record.begin() + 2, record.end());
    } else if (record.size() == 3 && record[0] == kValueKind) {
      store->values_[record[1]] = record[2];
    } else {
      *error = "'" + store->path_ + "': a record of unknown kind '" +
               (record.empty() ? std::string() : record[0]) + "'";
      // One unknown record fails the whole load. If it were skipped, the next save would rewrite
      // the file from memory and lose it.
      return nullptr;
    }
  }
  return store;
}

std::vector<ControlStore::Row> ControlStore::Rows(std::string_view table) const {
  std::lock_guard<std::mutex> hold(lock_);
  const auto found = tables_.find(table);
  return found == tables_.end() ? std::vector<Row>{} : found->second;
}

std::optional<std::string> ControlStore::Value(std::string_view name) const {
  std::lock_guard<std::mutex> hold(lock_);
  const auto found = values_.find(name);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

// Changes memory only; the next successful save of any table or value writes the counter out. A
// counter not yet used reads as 0 and gives "1", and a stored "7" gives "8". Counters live among
// the named values under the "counter." prefix, so "acl" is kept as "counter.acl".
std::string ControlStore::NextId(std::string_view counter) {
  std::lock_guard<std::mutex> hold(lock_);
  std::string& value = values_["counter." + std::string(counter)];
  value = std::to_string(std::strtoull(value.c_str(), nullptr, 10) + 1);
  return value;
}

bool ControlStore::SetRows(std::string_view table, std::vector<Row> rows, std::string* error) {
  std::lock_guard<std::mutex> hold(lock_);
  auto changed = tables_;
  changed[std::string(table)] = std::move(rows);
  if (!Save(changed, values_, error)) return false;
  tables_ = std::move(changed);
  return true;
}

std::string ControlStore::AppendNumbered(std::string_view table, std::string_view counter,
                                         Row row, std::size_t limit, std::string* error) {
  std::lock_guard<std::mutex> hold(lock_);
  auto values = values_;
  // A reference into the copied map: raising the number leaves the live counter untouched until
  // the save succeeds.
  std::string& number = values["counter." + std::string(counter)];
  number = std::to_string(std::strtoull(number.c_str(), nullptr, 10) + 1);
  row.insert(row.begin(), number);
  auto tables = tables_;
  std::vector<Row>& rows = tables[std::string(table)];
  rows.push_back(std::move(row));
  // The oldest rows stand at the front. With a limit of 3 and four rows, just the first is erased.
  if (rows.size() > limit) rows.erase(rows.begin(), rows.end() - static_cast<std::ptrdiff_t>(limit));
  if (!Save(tables, values, error)) return "";
  // Copied while `values` still owns the text, as the map is moved into the member below.
  const std::string appended = number;
  tables_ = std::move(tables);
  values_ = std::move(values);
  return appended;
}

bool ControlStore::SetValue(std::string_view name, std::string value, std::string* error) {
  std::lock_guard<std::mutex> hold(lock_);
  auto changed = values_;
  changed[std::string(name)] = std::move(value);
  if (!Save(tables_, changed, error)) return false;
  values_ = std::move(changed);
  return true;
}

// Takes no lock: callers already hold lock_, which is not recursive. It writes the maps it is
// given rather than the members, so a caller can try out a change before keeping it.
bool ControlStore::Save(const std::map<std::string, std::vector<Row>, std::less<>>& tables,
                        const std::map<std::string, std::string, std::less<>>& values,
                        std::string* error) const {
  std::vector<Record> records;
  // A table without rows writes no record and is absent after a reload, which Rows answers with
  // the same empty list.
  for (const auto& [table, rows] : tables) {
    for (const Row& row : rows) {
      Record record{kRowKind, table};
      record.insert(record.end(), row.begin(), row.end());
      records.push_back(std::move(record));
    }
  }
  for (const auto& [name, value] : values) records.push_back({kValueKind, name, value});
  const os::ErrorCode written = os::ReplaceFileContent(path_, FormatRecords(kHeader, records));
  if (written != os::kErrorSuccess) {
    *error = "cannot write '" + path_ + "': " + os::ErrorText(written);
    return false;
  }
  return true;
}

}  // namespace storage_service::control
