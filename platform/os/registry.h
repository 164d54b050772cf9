#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"

// The registry store: hierarchical keys holding typed values, one file per hive.
//
// Hives: local machine and current user. The classes root is a view of the local machine's
// "Software\Classes". Key paths are "a\b\c" relative to a root; key and value names compare
// without regard to case (ASCII) and keep the case they were created with; "" names a key's
// default value. Subkeys and values are listed in name order without regard to case.
//
// Each hive lives in a file in the registry folder, which the environment variable
// LUMIVANE_REGISTRY_DIR names (default: $XDG_CONFIG_HOME/lumivane/registry, else
// ~/.config/lumivane/registry), so a test gives its processes a folder of their own. Every
// change reads the hive, changes it and replaces the file atomically while it holds the hive's
// lock file, so changes from several threads and processes never lose each other; a reader
// always sees a whole hive, and a change is on the disk when its call returns (a RegistryBatch
// makes many changes one such replacement). All functions are safe from any thread. Failures
// return Windows error codes and store them as the thread's last error: kErrorFileNotFound for a
// missing key or value, kErrorKeyDeleted for an opened key that no longer exists,
// kErrorInvalidParameter for a malformed path or name, kErrorRegistryCorrupt for a hive file
// that cannot be read (it is left as it is, never overwritten), and file errors of the folder as
// they come.
namespace os {

namespace registry_detail {
struct HiveBatch;
}

inline constexpr const char* kRegistryFolderVariable = "LUMIVANE_REGISTRY_DIR";

// Registry error codes that the common table lacks (their texts are the generic ones).
inline constexpr ErrorCode kErrorRegistryCorrupt = 1015;
inline constexpr ErrorCode kErrorKeyDeleted = 1018;

enum class RegistryRoot { kLocalMachine, kCurrentUser, kClassesRoot };

// The value types with their Windows numbers.
enum class RegistryValueType : std::uint32_t {
  kNone = 0,
  kString = 1,
  kExpandString = 2,
  kBinary = 3,
  kDword = 4,
  kMultiString = 7,
  kQword = 11,
};

// One typed value. Strings are UTF-8; an expandable string keeps its %NAME% references.
struct RegistryValue {
  RegistryValueType type = RegistryValueType::kNone;
  std::string text;                  // kString, kExpandString
  std::vector<std::string> strings;  // kMultiString
  std::uint64_t number = 0;          // kDword (32 bits), kQword
  std::vector<std::uint8_t> bytes;   // kBinary, kNone

  static RegistryValue String(std::string text);
  static RegistryValue ExpandString(std::string text);
  static RegistryValue MultiString(std::vector<std::string> strings);
  static RegistryValue Dword(std::uint32_t number);
  static RegistryValue Qword(std::uint64_t number);
  static RegistryValue Binary(std::vector<std::uint8_t> bytes);

  bool operator==(const RegistryValue&) const = default;
};

// An open key: a root and a path, valid as long as the key exists. Cheap to copy. Opening does
// not hold the hive; each call reads or changes the hive file as it is at that moment.
class RegistryKey {
 public:
  RegistryKey() = default;

  // Opens an existing key ("" is the root itself, which always exists).
  static ErrorCode Open(RegistryRoot root, std::string_view path, RegistryKey* key);
  // Opens the key, creating it and its missing parents; `created` tells whether it was new.
  static ErrorCode Create(RegistryRoot root, std::string_view path, RegistryKey* key,
                          bool* created = nullptr);

  ErrorCode OpenSubKey(std::string_view path, RegistryKey* key) const;
  ErrorCode CreateSubKey(std::string_view path, RegistryKey* key, bool* created = nullptr) const;

  ErrorCode QueryValue(std::string_view name, RegistryValue* value) const;
  // The text of a string or expandable string value (not expanded); kErrorUnsupportedType for
  // a value of another type.
  ErrorCode QueryString(std::string_view name, std::string* text) const;
  ErrorCode SetValue(std::string_view name, const RegistryValue& value) const;
  ErrorCode DeleteValue(std::string_view name) const;

  ErrorCode SubKeyNames(std::vector<std::string>* names) const;
  ErrorCode ValueNames(std::vector<std::string>* names) const;

  // Deletes the subkey `path`, which must have no subkeys of its own (kErrorAccessDenied).
  ErrorCode DeleteSubKey(std::string_view path) const;
  // Deletes the subkey `path` with everything below it; "" deletes this key's subkeys and
  // values but keeps the key.
  ErrorCode DeleteTree(std::string_view path) const;

  RegistryRoot root() const { return root_; }
  // The path from the root, as given when the key was opened.
  const std::string& path() const { return path_; }

 private:
  RegistryKey(RegistryRoot root, std::string path) : root_(root), path_(std::move(path)) {}

  RegistryRoot root_ = RegistryRoot::kLocalMachine;
  std::string path_;
};

// Gathers the changes that the calling thread makes to the hive of `root` (the classes root
// is in the local machine's) into one replacement of the hive file, for work that sets many
// values at once, such as registering a server. From its start to its end it holds the hive's
// lock: other threads and processes that change the hive wait for it, readers elsewhere see the
// hive as it was before it, and this thread's own calls see its changes. Its end (Commit, or
// the destructor) writes them; a crash before that leaves the hive as it was. A batch of a hive
// that this thread is batching already joins that one and writes nothing itself; a batch that
// cannot lock or read the hive does nothing, and each change goes its own way. The thread that
// made it uses and ends it. Not copyable.
class RegistryBatch {
 public:
  explicit RegistryBatch(RegistryRoot root);
  ~RegistryBatch();
  RegistryBatch(const RegistryBatch&) = delete;
  RegistryBatch& operator=(const RegistryBatch&) = delete;

  // Ends the batch, writing the hive when it changed: kErrorSuccess, or the error of the write
  // (the hive file stays as it was before the batch). Later calls do nothing.
  ErrorCode Commit();

 private:
  std::unique_ptr<registry_detail::HiveBatch> batch_;
};

// The folder that holds the hive files now (the variable is read on every call).
std::string RegistryFolder();

// `text` with every %NAME% replaced by the environment variable NAME; references to unset
// variables and a lone % stay as they are.
std::string ExpandEnvironmentReferences(std::string_view text);

}  // namespace os
