#include "automation/core/tests/recording_objects.h"

#include "platform/com/enum_variant.h"

namespace lumivanex::testing {

std::vector<com::Variant> RecordingDevices::Items() const {
  return {com::Variant::Text("zero"), com::Variant::Text("one"), com::Variant::Text("two")};
}

HRESULT RecordingDevices::Item(VARIANT index, VARIANT* pItem) {
  Ran("Item");
  if (!pItem) return E_POINTER;
  com::Variant at;
  if (FAILED(VariantChangeType(at.get(), &index, 0, VT_I4))) return E_INVALIDARG;
  const std::vector<com::Variant> items = Items();
  if (at->lVal < 0 || at->lVal >= static_cast<LONG>(items.size())) return E_INVALIDARG;
  return VariantCopy(pItem, items[static_cast<std::size_t>(at->lVal)].get());
}

HRESULT RecordingDevices::get_Count(LONG* pVal) {
  Ran("get_Count");
  if (!pVal) return E_POINTER;
  *pVal = static_cast<LONG>(Items().size());
  return S_OK;
}

HRESULT RecordingDevices::get__NewEnum(IUnknown** pVal) {
  Ran("get__NewEnum");
  std::vector<com::Variant> items = Items();
  std::vector<VARIANT> raw;
  for (const com::Variant& v : items) raw.push_back(*v.get());
  return com::CreateVariantEnumerator(raw.data(), static_cast<ULONG>(raw.size()), IID_IUnknown,
                                      reinterpret_cast<void**>(pVal));
}

HRESULT RecordingPlugin::get_Name(BSTR* pVal) {
  Ran("get_Name");
  if (!pVal) return E_POINTER;
  *pVal = com::AllocBstr(std::string_view("plugin"));
  return S_OK;
}

}  // namespace lumivanex::testing

// The test program's own module, which the test objects hold while they live and which keeps
// the type information they load.
namespace {
com::ModuleDescription Describe() { return {}; }
}  // namespace
LUMIVANE_COM_HOST(Describe)
