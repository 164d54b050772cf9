#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/registry.h"

// The in-memory form of one hive and its file format. Internal to the registry store.
namespace os::registry_detail {

// Folds a key or value name for comparison (ASCII letters to lower case).
std::string Fold(std::string_view name);

struct HiveValue {
  std::string name;  // as created
  RegistryValue value;
};

struct HiveKey {
  std::string name;  // as created; empty for the root
  std::map<std::string, HiveValue> values;                  // by folded name
  std::map<std::string, std::unique_ptr<HiveKey>> subkeys;  // by folded name

  // The key at `path` below this one, or null.
  HiveKey* Find(const std::vector<std::string>& path);
  // The key at `path`, created with its missing parents; `created` is set when it was new.
  HiveKey* FindOrCreate(const std::vector<std::string>& path, bool* created);
};

// Reads a hive file's text into `root` (empty); false when it is not a well-formed hive.
bool ParseHive(std::string_view text, HiveKey* root);

// The file text of a hive; ParseHive reads it back to the same tree.
std::string SerializeHive(const HiveKey& root);

// The hive files.
enum class Hive { kLocalMachine, kCurrentUser };

// Reads the hive as it is now; a missing file is an empty hive.
ErrorCode ReadHive(Hive hive, HiveKey* root);

// Runs `change` on the current hive while holding the hive's lock, and writes the hive back
// atomically when `change` succeeds and says it changed something.
using HiveChange = std::function<ErrorCode(HiveKey& root, bool* changed)>;
ErrorCode ChangeHive(Hive hive, const HiveChange& change);

}  // namespace os::registry_detail
