#include "platform/os/resources.h"

#include <dlfcn.h>
#include <link.h>
#include <strings.h>

#include <mutex>
#include <vector>

#include "platform/os/dynamic_library.h"
#include "platform/os/error.h"

// Each module that carries resources links its own copy of this file. Everything that touches the
// table is hidden from the dynamic linker, so a module's registrations and lookups always meet its
// own table; other modules reach it only through the exported lookup at the end, found by
// dlsym() in that module.
namespace os {
namespace {

struct Table {
  std::mutex mutex;
  std::vector<std::pair<const resource_registry::Entry*, std::size_t>> blocks;
};

Table& OwnTable() {
  static Table* table = new Table;  // never destroyed: lookups may come from static destructors
  return *table;
}

bool KeyMatches(const ResourceKey& key, const char* name, std::uint32_t number) {
  if (key.is_name()) return name != nullptr && strcasecmp(key.name().c_str(), name) == 0;
  return name == nullptr && key.number() == number;
}

std::optional<std::string_view> Lookup(const char* type_name, std::uint32_t type_number,
                                       const char* id_name, std::uint32_t id_number) {
  const ResourceKey type = type_name != nullptr ? ResourceKey(type_name) : ResourceKey(type_number);
  const ResourceKey id = id_name != nullptr ? ResourceKey(id_name) : ResourceKey(id_number);
  return FindOwnResource(type, id);
}

}  // namespace

std::string ResourceKey::ToString() const {
  return is_name_ ? name_ : "#" + std::to_string(number_);
}

std::optional<std::string_view> FindOwnResource(const ResourceKey& type, const ResourceKey& id) {
  Table& table = OwnTable();
  std::lock_guard lock(table.mutex);
  for (const auto& [entries, count] : table.blocks) {
    for (std::size_t i = 0; i < count; ++i) {
      const resource_registry::Entry& entry = entries[i];
      if (KeyMatches(type, entry.type_name, entry.type_number) &&
          KeyMatches(id, entry.id_name, entry.id_number)) {
        return std::string_view(reinterpret_cast<const char*>(entry.data), entry.size);
      }
    }
  }
  SetThreadError(kErrorNotFound);
  return std::nullopt;
}

namespace resource_registry {

Registration::Registration(const Entry* entries, std::size_t count) : entries_(entries) {
  Table& table = OwnTable();
  std::lock_guard lock(table.mutex);
  table.blocks.emplace_back(entries, count);
}

Registration::~Registration() {
  Table& table = OwnTable();
  std::lock_guard lock(table.mutex);
  std::erase_if(table.blocks, [this](const auto& block) { return block.first == entries_; });
}

}  // namespace resource_registry
}  // namespace os

// The lookup other modules call; C linkage so that any module can find it by name.
extern "C" __attribute__((visibility("default"))) int lumivane_find_module_resource(
    const char* type_name, std::uint32_t type_number, const char* id_name,
    std::uint32_t id_number, const char** data, std::size_t* size) {
  const std::optional<std::string_view> found =
      os::Lookup(type_name, type_number, id_name, id_number);
  if (!found) return 0;
  *data = found->data();
  *size = found->size();
  return 1;
}

namespace os {

std::optional<std::string_view> FindLibraryResource(const DynamicLibrary& library,
                                                    const ResourceKey& type,
                                                    const ResourceKey& id) {
  using LookupFunction = int (*)(const char*, std::uint32_t, const char*, std::uint32_t,
                                 const char**, std::size_t*);
  if (!library.IsOpen()) {
    SetThreadError(kErrorInvalidHandle);
    return std::nullopt;
  }
  void* symbol = dlsym(library.native_handle(), "lumivane_find_module_resource");
  // dlsym also searches the library's dependencies: accept the lookup only from the library
  // itself, or a library without resources would answer with another module's.
  link_map* library_map = nullptr;
  link_map* symbol_map = nullptr;
  Dl_info info{};
  if (symbol == nullptr || dlinfo(library.native_handle(), RTLD_DI_LINKMAP, &library_map) != 0 ||
      dladdr1(symbol, &info, reinterpret_cast<void**>(&symbol_map), RTLD_DL_LINKMAP) == 0 ||
      symbol_map != library_map) {
    SetThreadError(kErrorNotFound);
    return std::nullopt;
  }
  const char* data = nullptr;
  std::size_t size = 0;
  if (reinterpret_cast<LookupFunction>(symbol)(type.is_name() ? type.name().c_str() : nullptr,
                                               type.number(),
                                               id.is_name() ? id.name().c_str() : nullptr,
                                               id.number(), &data, &size) == 0) {
    SetThreadError(kErrorNotFound);
    return std::nullopt;
  }
  return std::string_view(data, size);
}

}  // namespace os
