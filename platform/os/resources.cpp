#include "platform/os/resources.h"

#include <dlfcn.h>
#include <link.h>
#include <strings.h>

#include <mutex>
#include <vector>

#include "platform/os/dynamic_library.h"
#include "platform/os/error.h"

// One table for the process. A module is told apart by its link map, which the dynamic loader
// gives for any address inside it (dladdr1) and for a handle (dlinfo); a module's entries leave
// the table with its static destructors when it is unloaded.
namespace os {
namespace {

struct Block {
  const link_map* module;
  const resource_registry::Entry* entries;
  std::size_t count;
};

struct Table {
  std::mutex mutex;
  std::vector<Block> blocks;
};

Table& TheTable() {
  static Table* table = new Table;  // never destroyed: lookups may come from static destructors
  return *table;
}

const link_map* ModuleAt(const void* address) {
  Dl_info info{};
  link_map* module = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) == 0) {
    return nullptr;
  }
  return module;
}

const link_map* ModuleOf(void* handle) {
  link_map* module = nullptr;
  if (handle == nullptr || dlinfo(handle, RTLD_DI_LINKMAP, &module) != 0) return nullptr;
  return module;
}

bool KeyMatches(const ResourceKey& key, const char* name, std::uint32_t number) {
  if (key.is_name()) return name != nullptr && strcasecmp(key.name().c_str(), name) == 0;
  return name == nullptr && key.number() == number;
}

std::optional<std::string_view> FindInModule(const link_map* module, const ResourceKey& type,
                                             const ResourceKey& id) {
  if (module != nullptr) {
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    for (const Block& block : table.blocks) {
      if (block.module != module) continue;
      for (std::size_t i = 0; i < block.count; ++i) {
        const resource_registry::Entry& entry = block.entries[i];
        if (KeyMatches(type, entry.type_name, entry.type_number) &&
            KeyMatches(id, entry.id_name, entry.id_number)) {
          return std::string_view(reinterpret_cast<const char*>(entry.data), entry.size);
        }
      }
    }
  }
  SetThreadError(kErrorNotFound);
  return std::nullopt;
}

}  // namespace

std::string ResourceKey::ToString() const {
  return is_name_ ? name_ : "#" + std::to_string(number_);
}

std::optional<std::string_view> FindModuleResource(const void* address, const ResourceKey& type,
                                                   const ResourceKey& id) {
  return FindInModule(ModuleAt(address), type, id);
}

std::optional<std::string_view> FindProgramResource(const ResourceKey& type,
                                                    const ResourceKey& id) {
  // The program's handle needs no closing; its link map lives as long as the process.
  static const link_map* const program = ModuleOf(dlopen(nullptr, RTLD_NOW));
  return FindInModule(program, type, id);
}

std::optional<std::string_view> FindLibraryResource(const DynamicLibrary& library,
                                                    const ResourceKey& type,
                                                    const ResourceKey& id) {
  if (!library.IsOpen()) {
    SetThreadError(kErrorInvalidHandle);
    return std::nullopt;
  }
  return FindInModule(ModuleOf(library.native_handle()), type, id);
}

namespace resource_registry {

Registration::Registration(const Entry* entries, std::size_t count) : entries_(entries) {
  const link_map* module = ModuleAt(entries);
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  table.blocks.push_back({module, entries, count});
}

Registration::~Registration() {
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  std::erase_if(table.blocks, [this](const Block& block) { return block.entries == entries_; });
}

}  // namespace resource_registry
}  // namespace os
