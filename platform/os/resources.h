#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The resource table: data files that a program or shared library carries inside itself, found by
// type and id. Types and ids are numbers or names ("XML" 285, "PLG" "IDR_PLUGIN", 10 "PNG_LOGO");
// names compare without regard to case. The CMake function lumivane_resources() of
// platform/os/Resources.cmake embeds the files at build time and registers them with the module
// (executable or shared library) they are linked into, also when they belong to a static library.
//
// The table is one per process, in this layer; each module's entries are kept apart by the module
// that holds them. Lookups are safe from any thread once static initialisation is over. The bytes
// stay valid while the module that carries them is loaded; each is followed by a zero byte that
// `size` does not count, so a text resource can be handed on as a C string.
namespace os {

class DynamicLibrary;

// A resource type or id: a number or a name.
class ResourceKey {
 public:
  ResourceKey(std::uint32_t number) : number_(number) {}  // NOLINT: numbers read as keys
  ResourceKey(std::string_view name) : name_(name), is_name_(true) {}  // NOLINT
  // A null name reads as the empty name, which no resource has.
  ResourceKey(const char* name)  // NOLINT
      : ResourceKey(name != nullptr ? std::string_view(name) : std::string_view()) {}

  bool is_name() const { return is_name_; }
  std::uint32_t number() const { return number_; }
  const std::string& name() const { return name_; }
  // "#285" for a number, the name itself for a name (for messages).
  std::string ToString() const;

 private:
  std::uint32_t number_ = 0;
  std::string name_;
  bool is_name_ = false;
};

// The bytes of a resource of the module that holds `address` (the program, or a shared
// library), or nothing when that module carries no such resource.
std::optional<std::string_view> FindModuleResource(const void* address, const ResourceKey& type,
                                                   const ResourceKey& id);

namespace resource_registry {
// One per module: hidden, so that the copy a module's code sees lies inside that module.
__attribute__((visibility("hidden"))) inline const char kModuleAnchor = 0;
}  // namespace resource_registry

// The bytes of a resource of the module that the calling code is linked into (the program, or the
// shared library when the caller is part of one), or nothing when it carries no such resource.
// Inline and hidden, so that it is compiled into, and answers for, the caller's module.
__attribute__((visibility("hidden"))) inline std::optional<std::string_view> FindOwnResource(
    const ResourceKey& type, const ResourceKey& id) {
  return FindModuleResource(&resource_registry::kModuleAnchor, type, id);
}

// The bytes of a resource of the running program itself (its executable), whichever module the
// caller is part of: where a layer shared by the program and its modules finds the program's
// pictures and texts.
std::optional<std::string_view> FindProgramResource(const ResourceKey& type, const ResourceKey& id);

// The bytes of a resource that `library` carries, or nothing when it carries no such resource (or
// none at all, or is not open).
std::optional<std::string_view> FindLibraryResource(const DynamicLibrary& library,
                                                    const ResourceKey& type,
                                                    const ResourceKey& id);

// Used by the sources that lumivane_resources() generates: one registration per generated source,
// made during static initialisation, adds its entries to the table of the module that holds them
// (found from the entries' address). Entries with a null name use the number.
namespace resource_registry {

struct Entry {
  const char* type_name;
  std::uint32_t type_number;
  const char* id_name;
  std::uint32_t id_number;
  const unsigned char* data;
  std::size_t size;
};

class Registration {
 public:
  Registration(const Entry* entries, std::size_t count);
  ~Registration();
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

 private:
  const Entry* entries_;
};

}  // namespace resource_registry
}  // namespace os
