#include "platform/cim/server/namespace_table.h"

#include <fstream>
#include <sstream>

#include "platform/cim/framework/text_compare.h"

namespace cimserver {

bool Namespace_Table::load(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read namespace table '" + path + "'";
    return false;
  }
  entries_.clear();
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    Entry entry;
    std::string extra;
    if (!(words >> entry.name_space)) continue;
    if (!(words >> entry.class_name) || (words >> extra)) {
      *error = "'" + path + "' line " + std::to_string(number) + ": expected a namespace and a class, found '" +
               line + "'";
      return false;
    }
    while (!entry.name_space.empty() && entry.name_space.back() == '/') entry.name_space.pop_back();
    entries_.push_back(std::move(entry));
  }
  if (entries_.empty()) {
    *error = "namespace table '" + path + "' names no namespace";
    return false;
  }
  return true;
}

bool Namespace_Table::has(std::string_view name_space) const {
  for (const Entry& e : entries_) {
    if (cimple::equal_ignoring_case(e.name_space, name_space)) return true;
  }
  return false;
}

bool Namespace_Table::serves(std::string_view name_space, std::string_view class_name) const {
  for (const Entry& e : entries_) {
    if (cimple::equal_ignoring_case(e.name_space, name_space) &&
        (e.class_name == "*" || cimple::equal_ignoring_case(e.class_name, class_name))) {
      return true;
    }
  }
  return false;
}

}  // namespace cimserver
