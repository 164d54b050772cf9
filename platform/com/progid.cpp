#include "platform/com/progid.h"

#include <cstring>

#include "platform/com/bstr.h"
#include "platform/com/task_memory.h"
#include "platform/os/registry.h"
#include "platform/os/text.h"

HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* clsid) {
  if (!progid || !clsid) return E_INVALIDARG;
  std::u16string_view name(progid);
  os::RegistryKey key;
  std::string text;
  if (name.empty() || os::RegistryKey::Open(os::RegistryRoot::kClassesRoot, com::ToUtf8(name) + "\\CLSID", &key) != os::kErrorSuccess ||
      key.QueryString("", &text) != os::kErrorSuccess) {
    return CO_E_CLASSSTRING;
  }
  const auto guid = text.size() == 38 ? com::ParseGuid(text) : std::nullopt;
  if (!guid) return CO_E_CLASSSTRING;
  *clsid = *guid;
  return S_OK;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progid) {
  if (!progid) return E_INVALIDARG;
  *progid = nullptr;
  os::RegistryKey key;
  std::string text;
  if (os::RegistryKey::Open(os::RegistryRoot::kClassesRoot, "CLSID\\" + com::GuidText(clsid) + "\\ProgID", &key) != os::kErrorSuccess ||
      key.QueryString("", &text) != os::kErrorSuccess || text.empty()) {
    return REGDB_E_CLASSNOTREG;
  }
  const std::u16string wide = *os::Utf8ToUtf16(text, os::InvalidText::kReplace);
  *progid = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
  if (!*progid) return E_OUTOFMEMORY;
  std::memcpy(*progid, wide.c_str(), (wide.size() + 1) * sizeof(OLECHAR));
  return S_OK;
}
