#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/lock_file.h"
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
  // Makes `*copy` (empty) hold this key's values and subkeys.
  void CopyTo(HiveKey* copy) const;
};

// Reads a hive file's text into `root` (empty); false when it is not a well-formed hive.
bool ParseHive(std::string_view text, HiveKey* root);

// The file text of a hive; ParseHive reads it back to the same tree.
std::string SerializeHive(const HiveKey& root);

// The hive files.
enum class Hive { kLocalMachine, kCurrentUser };

// Reads the hive as it is now; a missing file is an empty hive. In a batch of the calling
// thread, the batch's hive.
ErrorCode ReadHive(Hive hive, HiveKey* root);

// Runs `change` on the current hive while holding the hive's lock, and writes the hive back
// atomically when `change` succeeds and says it changed something; in a batch of the calling
// thread, `change` runs on the batch's hive, which its end writes.
using HiveChange = std::function<ErrorCode(HiveKey& root, bool* changed)>;
ErrorCode ChangeHive(Hive hive, const HiveChange& change);

// The hive of a RegistryBatch, held under the hive's lock from OpenHiveBatch to CloseHiveBatch.
struct HiveBatch {
  Hive hive = Hive::kLocalMachine;
  LockFile lock;
  HiveKey root;
  bool changed = false;
};

// Starts the calling thread's batch of `hive`; `*batch` stays null when that thread batches the
// hive already or the hive cannot be locked or read.
void OpenHiveBatch(Hive hive, std::unique_ptr<HiveBatch>* batch);
// Ends the calling thread's batch, writing its hive when it changed; the error of the write.
ErrorCode CloseHiveBatch(std::unique_ptr<HiveBatch> batch);

}  // namespace os::registry_detail
