#include "platform/os/registry.h"

#include <cstdlib>

#include "platform/os/registry_hive.h"

namespace os {

using registry_detail::ChangeHive;
using registry_detail::Fold;
using registry_detail::Hive;
using registry_detail::HiveKey;
using registry_detail::HiveValue;

RegistryValue RegistryValue::String(std::string text) {
  RegistryValue v;
  v.type = RegistryValueType::kString;
  v.text = std::move(text);
  return v;
}
RegistryValue RegistryValue::ExpandString(std::string text) {
  RegistryValue v = String(std::move(text));
  v.type = RegistryValueType::kExpandString;
  return v;
}
RegistryValue RegistryValue::MultiString(std::vector<std::string> strings) {
  RegistryValue v;
  v.type = RegistryValueType::kMultiString;
  v.strings = std::move(strings);
  return v;
}
RegistryValue RegistryValue::Dword(std::uint32_t number) {
  RegistryValue v;
  v.type = RegistryValueType::kDword;
  v.number = number;
  return v;
}
RegistryValue RegistryValue::Qword(std::uint64_t number) {
  RegistryValue v;
  v.type = RegistryValueType::kQword;
  v.number = number;
  return v;
}
RegistryValue RegistryValue::Binary(std::vector<std::uint8_t> bytes) {
  RegistryValue v;
  v.type = RegistryValueType::kBinary;
  v.bytes = std::move(bytes);
  return v;
}

namespace {

constexpr std::size_t kMaxKeyName = 255;
constexpr std::size_t kMaxValueName = 16383;

ErrorCode Fail(ErrorCode error) {
  SetThreadError(error);
  return error;
}

// Where a key of a root lives: its hive and the path parts from the hive's root.
struct Location {
  Hive hive;
  std::vector<std::string> parts;
  std::size_t root_depth = 0;  // parts that name the root itself (2 for the classes view)

  // The roots of the hives and of the classes view exist before anything is written there.
  bool IsRoot() const { return parts.size() == root_depth; }
};

// Splits "a\b\c" (one trailing backslash allowed); false for an empty or over-long part.
bool Split(std::string_view path, std::vector<std::string>* parts) {
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  if (path.empty()) return true;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = path.find('\\', start);
    const std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
    if (part.empty() || part.size() > kMaxKeyName) return false;
    parts->emplace_back(part);
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

Hive HiveOf(RegistryRoot root) { return root == RegistryRoot::kCurrentUser ? Hive::kCurrentUser : Hive::kLocalMachine; }

bool Locate(RegistryRoot root, std::string_view path, Location* at) {
  at->hive = HiveOf(root);
  if (root == RegistryRoot::kClassesRoot) {
    at->parts = {"Software", "Classes"};
    at->root_depth = 2;
  }
  return Split(path, &at->parts);
}

// The key at `at` in a freshly read `root`: kErrorSuccess with `*key` set, or the reason;
// `missing` is the code for a key that is not there. `empty` stands in for a root not yet
// written.
ErrorCode Read(const Location& at, HiveKey* root, HiveKey* empty, HiveKey** key, ErrorCode missing) {
  const ErrorCode error = registry_detail::ReadHive(at.hive, root);
  if (error != kErrorSuccess) return error;
  *key = root->Find(at.parts);
  if (!*key && at.IsRoot()) *key = empty;
  return *key ? kErrorSuccess : Fail(missing);
}

// The key of an opened RegistryKey in a freshly read hive; kErrorKeyDeleted when it is gone.
ErrorCode ReadOpenKey(RegistryRoot root, const std::string& path, HiveKey* hive, HiveKey* empty, HiveKey** key) {
  Location at;
  if (!Locate(root, path, &at)) return Fail(kErrorInvalidParameter);
  return Read(at, hive, empty, key, kErrorKeyDeleted);
}

ErrorCode Change(const Location& at, const std::function<ErrorCode(HiveKey&, bool*)>& change) {
  return ChangeHive(at.hive, [&](HiveKey& root, bool* changed) -> ErrorCode {
    HiveKey* key = root.Find(at.parts);
    if (!key && !at.IsRoot()) return kErrorKeyDeleted;
    if (!key) key = root.FindOrCreate(at.parts, nullptr);
    return change(*key, changed);
  });
}

}  // namespace

ErrorCode RegistryKey::Open(RegistryRoot root, std::string_view path, RegistryKey* key) {
  Location at;
  if (!key || !Locate(root, path, &at)) return Fail(kErrorInvalidParameter);
  HiveKey hive, empty;
  HiveKey* found = nullptr;
  const ErrorCode error = Read(at, &hive, &empty, &found, kErrorFileNotFound);
  if (error != kErrorSuccess) return error;
  *key = RegistryKey(root, std::string(path));
  return kErrorSuccess;
}

ErrorCode RegistryKey::Create(RegistryRoot root, std::string_view path, RegistryKey* key, bool* created) {
  Location at;
  if (!key || !Locate(root, path, &at)) return Fail(kErrorInvalidParameter);
  bool was_created = false;
  const ErrorCode error = ChangeHive(at.hive, [&](HiveKey& hive, bool* changed) {
    hive.FindOrCreate(at.parts, &was_created);
    *changed = was_created;
    return kErrorSuccess;
  });
  if (error != kErrorSuccess) return error;
  if (created) *created = was_created;
  *key = RegistryKey(root, std::string(path));
  return kErrorSuccess;
}

namespace {
std::string Join(const std::string& base, std::string_view sub) {
  if (base.empty()) return std::string(sub);
  if (sub.empty()) return base;
  return base + "\\" + std::string(sub);
}
}  // namespace

ErrorCode RegistryKey::OpenSubKey(std::string_view path, RegistryKey* key) const {
  return Open(root_, Join(path_, path), key);
}

ErrorCode RegistryKey::CreateSubKey(std::string_view path, RegistryKey* key, bool* created) const {
  return Create(root_, Join(path_, path), key, created);
}

ErrorCode RegistryKey::QueryValue(std::string_view name, RegistryValue* value) const {
  if (!value || name.size() > kMaxValueName) return Fail(kErrorInvalidParameter);
  HiveKey hive, empty;
  HiveKey* key = nullptr;
  const ErrorCode error = ReadOpenKey(root_, path_, &hive, &empty, &key);
  if (error != kErrorSuccess) return error;
  auto it = key->values.find(Fold(name));
  if (it == key->values.end()) return Fail(kErrorFileNotFound);
  *value = it->second.value;
  return kErrorSuccess;
}

ErrorCode RegistryKey::QueryString(std::string_view name, std::string* text) const {
  RegistryValue value;
  const ErrorCode error = QueryValue(name, &value);
  if (error != kErrorSuccess) return error;
  if (value.type != RegistryValueType::kString && value.type != RegistryValueType::kExpandString) {
    return Fail(kErrorUnsupportedType);
  }
  *text = std::move(value.text);
  return kErrorSuccess;
}

ErrorCode RegistryKey::SetValue(std::string_view name, const RegistryValue& value) const {
  Location at;
  if (name.size() > kMaxValueName || !Locate(root_, path_, &at)) return Fail(kErrorInvalidParameter);
  return Change(at, [&](HiveKey& key, bool* changed) {
    HiveValue& slot = key.values[Fold(name)];
    if (slot.name.empty()) slot.name = std::string(name);
    slot.value = value;
    *changed = true;
    return kErrorSuccess;
  });
}

ErrorCode RegistryKey::DeleteValue(std::string_view name) const {
  Location at;
  if (!Locate(root_, path_, &at)) return Fail(kErrorInvalidParameter);
  return Change(at, [&](HiveKey& key, bool* changed) {
    *changed = key.values.erase(Fold(name)) > 0;
    return *changed ? kErrorSuccess : kErrorFileNotFound;
  });
}

ErrorCode RegistryKey::SubKeyNames(std::vector<std::string>* names) const {
  if (!names) return Fail(kErrorInvalidParameter);
  HiveKey hive, empty;
  HiveKey* key = nullptr;
  const ErrorCode error = ReadOpenKey(root_, path_, &hive, &empty, &key);
  if (error != kErrorSuccess) return error;
  names->clear();
  for (const auto& [folded, sub] : key->subkeys) names->push_back(sub->name);
  return kErrorSuccess;
}

ErrorCode RegistryKey::ValueNames(std::vector<std::string>* names) const {
  if (!names) return Fail(kErrorInvalidParameter);
  HiveKey hive, empty;
  HiveKey* key = nullptr;
  const ErrorCode error = ReadOpenKey(root_, path_, &hive, &empty, &key);
  if (error != kErrorSuccess) return error;
  names->clear();
  for (const auto& [folded, value] : key->values) names->push_back(value.name);
  return kErrorSuccess;
}

namespace {

// Removes the subkey at `parts` below `key`; with `whole` its subtree goes too, else it must
// have no subkeys.
ErrorCode RemoveBelow(HiveKey& key, const std::vector<std::string>& parts, bool whole, bool* changed) {
  std::vector<std::string> parent_parts(parts.begin(), parts.end() - 1);
  HiveKey* parent = key.Find(parent_parts);
  if (!parent) return kErrorFileNotFound;
  auto it = parent->subkeys.find(Fold(parts.back()));
  if (it == parent->subkeys.end()) return kErrorFileNotFound;
  if (!whole && !it->second->subkeys.empty()) return kErrorAccessDenied;
  parent->subkeys.erase(it);
  *changed = true;
  return kErrorSuccess;
}

}  // namespace

ErrorCode RegistryKey::DeleteSubKey(std::string_view path) const {
  Location at;
  std::vector<std::string> parts;
  if (!Locate(root_, path_, &at) || !Split(path, &parts) || parts.empty()) return Fail(kErrorInvalidParameter);
  return Change(at, [&](HiveKey& key, bool* changed) { return RemoveBelow(key, parts, false, changed); });
}

ErrorCode RegistryKey::DeleteTree(std::string_view path) const {
  Location at;
  std::vector<std::string> parts;
  if (!Locate(root_, path_, &at) || !Split(path, &parts)) return Fail(kErrorInvalidParameter);
  return Change(at, [&](HiveKey& key, bool* changed) {
    if (!parts.empty()) return RemoveBelow(key, parts, true, changed);
    *changed = !key.subkeys.empty() || !key.values.empty();
    key.subkeys.clear();
    key.values.clear();
    return kErrorSuccess;
  });
}

RegistryBatch::RegistryBatch(RegistryRoot root) {
  registry_detail::OpenHiveBatch(HiveOf(root), &batch_);
}

RegistryBatch::~RegistryBatch() { Commit(); }

ErrorCode RegistryBatch::Commit() {
  if (!batch_) return kErrorSuccess;
  return registry_detail::CloseHiveBatch(std::move(batch_));
}

std::string ExpandEnvironmentReferences(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find('%', i);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('%', open + 1);
    if (close == std::string_view::npos) break;
    const std::string name(text.substr(open + 1, close - open - 1));
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    out.append(text.substr(i, open - i));
    if (value) {
      out += value;
      i = close + 1;
    } else {
      out.push_back('%');
      i = open + 1;
    }
  }
  out.append(text.substr(i));
  return out;
}

}  // namespace os
