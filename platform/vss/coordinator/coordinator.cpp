// The coordinator class of the in-process server vss_coordinator.so: the administration of the
// registered providers.
#include <string>

#include "platform/com/class_factory.h"
#include "platform/os/text.h"
#include "platform/vss/admin.h"
#include "platform/vss/coordinator/provider_enumeration.h"
#include "platform/vss/coordinator/provider_store.h"

namespace {

// Nothing for a null pointer or for text that is not valid UTF-16. An empty string is a value
// here, so it passes.
std::optional<std::string> Text(VSS_PWSZ text) {
  if (!text) return std::nullopt;
  return os::Utf16ToUtf8(std::u16string_view(text), os::InvalidText::kReject);
}

// Turns the COM calls into calls on the provider store and keeps no state of its own, so two
// instances in a process answer from the same store.
class CVssCoordinator : public com::ObjectRoot, public IVssAdmin {
 public:
  using Interfaces = com::InterfaceList<IVssAdmin>;
  static constexpr bool kAggregatable = false;

  HRESULT RegisterProvider(VSS_ID provider_id, CLSID class_id, VSS_PWSZ name, VSS_PROVIDER_TYPE type,
                           VSS_PWSZ version, VSS_ID version_id) override {
    const std::optional<std::string> name_text = Text(name);
    const std::optional<std::string> version_text = Text(version);
    // Tests only that both texts could be converted; an empty name or version goes on to
    // KeepProvider.
    if (!name_text || !version_text) return E_INVALIDARG;
    return vss::KeepProvider({provider_id, class_id, *name_text, type, *version_text, version_id});
  }
  HRESULT UnregisterProvider(VSS_ID provider_id) override { return vss::ForgetProvider(provider_id); }
  HRESULT QueryProviders(IVssEnumObject** enumeration) override {
    if (!enumeration) return E_POINTER;
    *enumeration = nullptr;
    std::vector<vss::ProviderRecord> records;
    // The records are listed once and moved into the enumeration, so providers registered or
    // removed later do not change an enumeration already handed out.
    const HRESULT hr = vss::ListProviders(&records);
    if (FAILED(hr)) return hr;
    return vss::CreateProviderEnumeration(std::move(records), enumeration);
  }
  HRESULT AbortAllSnapshotsInProgress() override { return S_OK; }
};

com::ModuleDescription Describe() {
  com::ClassScript script;
  // The same class identifier must stand here and in the class entry below, so that the class
  // registered is the one the factory serves.
  script.clsid = CLSID_VSSCoordinator;
  script.description = "Volume Shadow Copy Coordinator Class";
  script.threading_model = com::ThreadingModel::kBoth;
  com::ModuleDescription description;
  description.classes.push_back(
      {CLSID_VSSCoordinator, &com::MakeClassFactory<CVssCoordinator>, com::StandardClassScript(script)});
  return description;
}

}  // namespace

LUMIVANE_COM_SERVER(Describe)
