#include "platform/com/registration.h"

#include "platform/com/error_info.h"

namespace com {
namespace {

// Replaces the %NAME% placeholders of `text`; false (with `unknown` set) for a name without a
// replacement.
bool Substitute(const std::string& text, const Replacements& replacements, std::string* out,
                std::string* unknown) {
  out->clear();
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      out->push_back(text[i++]);
      continue;
    }
    const std::size_t close = text.find('%', i + 1);
    if (close == std::string::npos) {
      *unknown = text.substr(i);
      return false;
    }
    const std::string name = text.substr(i + 1, close - i - 1);
    i = close + 1;
    if (name.empty()) {
      out->push_back('%');
      continue;
    }
    bool found = false;
    for (const auto& [key, value] : replacements) {
      if (key == name) {
        *out += value;
        found = true;
        break;
      }
    }
    if (!found) {
      *unknown = "%" + name + "%";
      return false;
    }
  }
  return true;
}

class ScriptRun {
 public:
  explicit ScriptRun(const Replacements& replacements) : replacements_(replacements) {}

  HRESULT Register(const os::RegistryKey& parent, const RegistryKeySpec& tree) {
    std::string name;
    HRESULT hr = Text(tree.name, &name);
    if (FAILED(hr)) return hr;
    if (tree.rule == KeyRule::kForceRemove) {
      const os::ErrorCode error = parent.DeleteTree(name);
      if (error != os::kErrorSuccess && error != os::kErrorFileNotFound) return Failed(error, name);
    }
    os::RegistryKey key;
    os::ErrorCode error = parent.CreateSubKey(name, &key);
    if (error != os::kErrorSuccess) return Failed(error, name);
    for (const RegistryValueSpec& v : tree.values) {
      os::RegistryValue value = v.value;
      std::string value_name;
      if (FAILED(hr = Text(v.name, &value_name))) return hr;
      if (value.type == os::RegistryValueType::kString || value.type == os::RegistryValueType::kExpandString) {
        if (FAILED(hr = Text(v.value.text, &value.text))) return hr;
      }
      if ((error = key.SetValue(value_name, value)) != os::kErrorSuccess) return Failed(error, name);
    }
    for (const RegistryKeySpec& sub : tree.subkeys) {
      if (FAILED(hr = Register(key, sub))) return hr;
    }
    return S_OK;
  }

  HRESULT Unregister(const os::RegistryKey& parent, const RegistryKeySpec& tree) {
    std::string name;
    HRESULT hr = Text(tree.name, &name);
    if (FAILED(hr)) return hr;
    if (tree.rule == KeyRule::kForceRemove) {
      const os::ErrorCode error = parent.DeleteTree(name);
      return error == os::kErrorSuccess || error == os::kErrorFileNotFound ? S_OK : Failed(error, name);
    }
    os::RegistryKey key;
    os::ErrorCode error = parent.OpenSubKey(name, &key);
    if (error == os::kErrorFileNotFound) return S_OK;
    if (error != os::kErrorSuccess) return Failed(error, name);
    for (const RegistryKeySpec& sub : tree.subkeys) {
      if (FAILED(hr = Unregister(key, sub))) return hr;
    }
    if (tree.rule == KeyRule::kNoRemove) {
      for (const RegistryValueSpec& v : tree.values) {
        std::string value_name;
        if (FAILED(hr = Text(v.name, &value_name))) return hr;
        if (value_name.empty()) continue;
        error = key.DeleteValue(value_name);
        if (error != os::kErrorSuccess && error != os::kErrorFileNotFound) return Failed(error, name);
      }
      return S_OK;
    }
    std::vector<std::string> subkeys;
    if ((error = key.SubKeyNames(&subkeys)) != os::kErrorSuccess) return Failed(error, name);
    if (!subkeys.empty()) return S_OK;  // someone else's keys live below it
    error = parent.DeleteTree(name);
    return error == os::kErrorSuccess || error == os::kErrorFileNotFound ? S_OK : Failed(error, name);
  }

 private:
  HRESULT Text(const std::string& text, std::string* out) {
    std::string unknown;
    if (Substitute(text, replacements_, out, &unknown)) return S_OK;
    return ReportError(E_INVALIDARG, "registration script: no replacement for '" + unknown + "' in '" + text + "'");
  }
  HRESULT Failed(os::ErrorCode error, const std::string& key) {
    return ReportError(HRESULT_FROM_WIN32(error),
                       "registration of key '" + key + "' failed: " + os::ErrorText(error));
  }

  const Replacements& replacements_;
};

}  // namespace

RegistryKeySpec Key(std::string name, std::optional<std::string> default_value, KeyRule rule) {
  RegistryKeySpec tree;
  tree.name = std::move(name);
  tree.rule = rule;
  if (default_value) tree.values.push_back({"", os::RegistryValue::String(std::move(*default_value))});
  return tree;
}

HRESULT RegisterScript(const RegistryScript& script, const Replacements& replacements) {
  os::RegistryKey root;
  const os::ErrorCode error = os::RegistryKey::Open(script.root, "", &root);
  if (error != os::kErrorSuccess) return HRESULT_FROM_WIN32(error);
  ScriptRun run(replacements);
  for (const RegistryKeySpec& key : script.keys) {
    const HRESULT hr = run.Register(root, key);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT UnregisterScript(const RegistryScript& script, const Replacements& replacements) {
  os::RegistryKey root;
  const os::ErrorCode error = os::RegistryKey::Open(script.root, "", &root);
  if (error != os::kErrorSuccess) return HRESULT_FROM_WIN32(error);
  ScriptRun run(replacements);
  for (const RegistryKeySpec& key : script.keys) {
    const HRESULT hr = run.Unregister(root, key);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

RegistryScript StandardClassScript(const ClassScript& info) {
  const std::string clsid = GuidText(info.clsid);
  RegistryScript script;
  if (!info.progid.empty()) {
    RegistryKeySpec versioned = Key(info.progid, info.description);
    versioned.subkeys.push_back(Key("CLSID", clsid));
    script.keys.push_back(std::move(versioned));
    RegistryKeySpec independent = Key(info.version_independent_progid, info.description);
    independent.subkeys.push_back(Key("CLSID", clsid));
    independent.subkeys.push_back(Key("CurVer", info.progid));
    script.keys.push_back(std::move(independent));
  }
  RegistryKeySpec key = Key(clsid, info.description, KeyRule::kForceRemove);
  if (!info.progid.empty()) {
    key.subkeys.push_back(Key("ProgID", info.progid));
    key.subkeys.push_back(Key("VersionIndependentProgID", info.version_independent_progid));
  }
  key.subkeys.push_back(Key("Programmable", std::nullopt, KeyRule::kForceRemove));
  RegistryKeySpec server = Key("InprocServer32", "%MODULE%");
  if (const std::string_view model = ThreadingModelText(info.threading_model); !model.empty()) {
    server.values.push_back({"ThreadingModel", os::RegistryValue::String(std::string(model))});
  }
  key.subkeys.push_back(std::move(server));
  if (info.app_id) key.values.push_back({"AppID", os::RegistryValue::String("%APPID%")});
  if (!(info.type_library == GUID_NULL)) key.subkeys.push_back(Key("TypeLib", GuidText(info.type_library)));
  if (!info.version.empty()) key.subkeys.push_back(Key("Version", info.version));
  RegistryKeySpec classes = Key("CLSID", std::nullopt, KeyRule::kNoRemove);
  classes.subkeys.push_back(std::move(key));
  script.keys.push_back(std::move(classes));
  return script;
}

RegistryScript StandardAppIdScript(const std::string& name, const std::string& dll) {
  RegistryKeySpec app_ids = Key("AppID", std::nullopt, KeyRule::kNoRemove);
  app_ids.subkeys.push_back(Key("%APPID%", name));
  RegistryKeySpec module = Key(dll);
  module.values.push_back({"AppID", os::RegistryValue::String("%APPID%")});
  app_ids.subkeys.push_back(std::move(module));
  RegistryScript script;
  script.keys.push_back(std::move(app_ids));
  return script;
}

}  // namespace com
