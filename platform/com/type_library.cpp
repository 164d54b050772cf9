/*
 * Records in the registry which file carries a type library, removes that record, and looks it up
 * again. Registering and unregistering parse the description first, so the GUID, version and
 * locale in the key path come from the description itself. All three operations build the version
 * key with the same helper, which is what lets a lookup find what a registration wrote. Nothing is
 * kept in memory between calls.
 */
#include "platform/com/type_library.h"

#include <cstdio>

#include "platform/com/error_info.h"
#include "platform/com/typelib/description.h"
#include "platform/os/registry.h"

namespace com {
namespace {

// Lower-case digits without prefix or padding: 0x409 gives "409" and 10 gives "a".
std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

std::string VersionKey(REFGUID libid, WORD major, WORD minor) {
  return "TypeLib\\" + GuidText(libid) + "\\" + Hex(major) + "." + Hex(minor);
}

HRESULT Parse(std::string_view description, typelib::Library* library) {
  std::string error;
  if (!typelib::ParseLibrary(description, "TYPELIB 1", library, &error)) {
    return ReportError(TYPE_E_INVDATAREAD, "the type library description does not parse: " + error);
  }
  return S_OK;
}

// Deletes `path` when it has neither subkeys nor values.
void DeleteIfEmpty(const std::string& path) {
  os::RegistryKey key;
  std::vector<std::string> subkeys, values;
  // A key that cannot be opened or listed stays in place, since it is not known to be empty.
  if (os::RegistryKey::Open(os::RegistryRoot::kClassesRoot, path, &key) != os::kErrorSuccess ||
      key.SubKeyNames(&subkeys) != os::kErrorSuccess || key.ValueNames(&values) != os::kErrorSuccess ||
      !subkeys.empty() || !values.empty()) {
    return;
  }
  os::RegistryKey root;
  if (os::RegistryKey::Open(os::RegistryRoot::kClassesRoot, "", &root) == os::kErrorSuccess) root.DeleteSubKey(path);
}

}  // namespace

HRESULT RegisterTypeLibrary(std::string_view description, const std::string& path) {
  typelib::Library library;
  HRESULT hr = Parse(description, &library);
  if (FAILED(hr)) return hr;
  const std::string version = VersionKey(library.libid, library.major, library.minor);
  os::RegistryKey key, flags, file;
  if (os::RegistryKey::Create(os::RegistryRoot::kClassesRoot, version, &key) != os::kErrorSuccess ||
      key.SetValue("", os::RegistryValue::String(library.help.empty() ? library.name : library.help)) != os::kErrorSuccess ||
      key.CreateSubKey("FLAGS", &flags) != os::kErrorSuccess ||
      flags.SetValue("", os::RegistryValue::String("0")) != os::kErrorSuccess ||
      key.CreateSubKey(Hex(library.lcid) + "\\win64", &file) != os::kErrorSuccess ||
      file.SetValue("", os::RegistryValue::String(path)) != os::kErrorSuccess) {
    return ReportError(TYPE_E_REGISTRYACCESS, "cannot register type library " + library.name + " under HKCR\\" + version +
                                                  ": " + os::ErrorText(os::ThreadError()));
  }
  return S_OK;
}

HRESULT UnregisterTypeLibrary(std::string_view description) {
  typelib::Library library;
  HRESULT hr = Parse(description, &library);
  if (FAILED(hr)) return hr;
  const std::string version = VersionKey(library.libid, library.major, library.minor);
  const std::string locale = version + "\\" + Hex(library.lcid);
  os::RegistryKey root;
  if (os::RegistryKey::Open(os::RegistryRoot::kClassesRoot, "", &root) != os::kErrorSuccess) return TYPE_E_REGISTRYACCESS;
  const os::ErrorCode error = root.DeleteTree(locale + "\\win64");
  // An entry that is already gone counts as removed, so the clean-up below still runs.
  if (error != os::kErrorSuccess && error != os::kErrorFileNotFound) return TYPE_E_REGISTRYACCESS;
  DeleteIfEmpty(locale);
  std::vector<std::string> left;
  os::RegistryKey version_key;
  if (os::RegistryKey::Open(os::RegistryRoot::kClassesRoot, version, &version_key) == os::kErrorSuccess &&
      version_key.SubKeyNames(&left) == os::kErrorSuccess) {
    bool other_locales = false;
    for (const std::string& name : left) other_locales |= !(name == "FLAGS" || name == "HELPDIR");
    // The version key holds a default value and FLAGS, so an emptiness test would not remove it.
    // It goes as a whole once no subkey but FLAGS and HELPDIR is left; any other name, such as a
    // second locale, keeps it.
    if (!other_locales) root.DeleteTree(version);
  }
  DeleteIfEmpty("TypeLib\\" + GuidText(library.libid));
  return S_OK;
}

HRESULT FindRegisteredTypeLibrary(REFGUID libid, WORD major, WORD minor, LCID lcid, std::string* path) {
  const std::string version = VersionKey(libid, major, minor);
  // For lcid 0x409 the keys tried are 409, 0 and 9, in that order, and the first with a readable
  // path wins. The low ten bits of a locale identifier are its primary language.
  for (unsigned locale : {lcid, 0u, lcid & 0x3FFu}) {
    os::RegistryKey key;
    std::string file;
    if (os::RegistryKey::Open(os::RegistryRoot::kClassesRoot, version + "\\" + Hex(locale) + "\\win64", &key) == os::kErrorSuccess &&
        key.QueryString("", &file) == os::kErrorSuccess) {
      // A null `path` asks only whether the library is registered.
      if (path) *path = file;
      return S_OK;
    }
  }
  return TYPE_E_LIBNOTREGISTERED;
}

}  // namespace com
