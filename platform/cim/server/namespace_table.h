#pragma once

// Which classes each CIM namespace serves: the file "cimserver_namespaces.conf" in the server's
// home folder, one "namespace class" pair per line, where the class "*" stands for every class
// of the module; '#' starts a comment. Read once at start-up; then read-only, safe from any
// thread.

#include <string>
#include <string_view>
#include <vector>

namespace cimserver {

inline constexpr const char* kNamespaceTableFile = "cimserver_namespaces.conf";

class Namespace_Table {
 public:
  // False with a message naming the file and the line when it cannot be read or a line is not
  // a namespace followed by a class name.
  bool load(const std::string& path, std::string* error);

  // Whether the namespace exists (letter case ignored).
  bool has(std::string_view name_space) const;
  // Whether the namespace serves the class (listed, or the namespace lists "*").
  bool serves(std::string_view name_space, std::string_view class_name) const;

 private:
  struct Entry {
    std::string name_space;
    std::string class_name;
  };
  std::vector<Entry> entries_;
};

}  // namespace cimserver
