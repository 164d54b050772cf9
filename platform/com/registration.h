#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/threading_model.h"
#include "platform/os/registry.h"

// Registration as declarative key trees: what a server writes into the registry when it is
// registered and removes when it is unregistered. Texts (key names and string values) may hold
// %NAME% placeholders, replaced when the script runs; "%%" is a single "%".
namespace com {

enum class KeyRule {
  kNormal,       // created when missing; removed at unregistration once it has no subkeys left
  kNoRemove,     // created when missing; never removed (its subkeys and named values are)
  kForceRemove,  // replaced whole at registration, removed with everything below it
};

struct RegistryValueSpec {
  std::string name;  // "" is the default value
  os::RegistryValue value;
};

struct RegistryKeySpec {
  std::string name;
  KeyRule rule = KeyRule::kNormal;
  std::vector<RegistryValueSpec> values;
  std::vector<RegistryKeySpec> subkeys;
};

struct RegistryScript {
  os::RegistryRoot root = os::RegistryRoot::kClassesRoot;
  std::vector<RegistryKeySpec> keys;
};

using Replacements = std::vector<std::pair<std::string, std::string>>;

// A key with a default string value (and further parts built by the caller).
RegistryKeySpec Key(std::string name, std::optional<std::string> default_value = std::nullopt,
                    KeyRule rule = KeyRule::kNormal);

// Writes the script's keys and values. A failure stops the script and is returned
// (HRESULT_FROM_WIN32 of the registry's error; E_INVALIDARG for a placeholder without a
// replacement, with error information naming it); what was written before stays.
HRESULT RegisterScript(const RegistryScript& script, const Replacements& replacements);
// Removes what the script wrote, by the key rules. Missing keys and values are no failure.
HRESULT UnregisterScript(const RegistryScript& script, const Replacements& replacements);

// The usual class registration under HKCR: the versioned ProgID and the version-independent
// one (with CurVer) when `progid` is given, and CLSID\{clsid} (ForceRemove, under a NoRemove
// CLSID key) with ProgID, VersionIndependentProgID, Programmable, InprocServer32 = %MODULE%
// with the ThreadingModel value of every model but kSingle (which registers none), the AppID
// value when asked, TypeLib, and Version when one is given.
struct ClassScript {
  CLSID clsid = CLSID_NULL;
  std::string description;
  std::string progid;                   // "Lib.Class.1", or empty for none
  std::string version_independent_progid;  // "Lib.Class"
  ThreadingModel threading_model = ThreadingModel::kSingle;
  GUID type_library = GUID_NULL;        // GUID_NULL for none
  bool app_id = false;                  // the value AppID = %APPID%
  std::string version;                  // the Version subkey, or empty for none
};
RegistryScript StandardClassScript(const ClassScript& info);

// The application registration under HKCR\AppID (NoRemove): %APPID% with `name` as default
// value, and "<dll>" with the value AppID = %APPID%.
RegistryScript StandardAppIdScript(const std::string& name, const std::string& dll);

}  // namespace com
