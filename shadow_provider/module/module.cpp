// The in-process server Snapwright.so: its one class, its keys, and its registration with the
// shadow-copy coordinator as a software provider after the keys are written.
#include <string>

#include "platform/com/class_factory.h"
#include "platform/com/module.h"
#include "platform/com/ptr.h"
#include "platform/com/runtime.h"
#include "platform/vss/admin.h"
#include "shadow_provider/Snapwright.h"
#include "shadow_provider/log/provider_log.h"
#include "shadow_provider/module/identifiers.h"
#include "shadow_provider/provider/lumivane_provider.h"

namespace {

using snapwright::LogLine;

// Gives the name of a result for the log, or null for one it does not list, which makes the caller
// print the hexadecimal code instead.
const char* RegistrationFailure(HRESULT result) {
  switch (result) {
    case E_UNEXPECTED: return "E_UNEXPECTED";
    case VSS_E_PROVIDER_ALREADY_REGISTERED: return "VSS_E_PROVIDER_ALREADY_REGISTERED";
    case E_ACCESSDENIED: return "E_ACCESSDENIED";
    case E_OUTOFMEMORY: return "E_OUTOFMEMORY";
    case E_INVALIDARG: return "E_INVALIDARG";
    default: return nullptr;
  }
}

HRESULT Coordinator(com::Ptr<IVssAdmin>* admin) {
  return CoCreateInstance(CLSID_VSSCoordinator, nullptr, CLSCTX_ALL, IID_IVssAdmin, admin->OutVoid());
}

// Takes the result of writing the keys in `keys`. A failure there is returned unchanged and the
// coordinator is not contacted; otherwise the result is that of creating the coordinator object or
// of RegisterProvider, so a provider that is already registered comes back as a failure too.
HRESULT RegisterWithCoordinator(HRESULT keys) {
  if (FAILED(keys)) {
    LogLine("DllRegisterServer() FAILED\n");
    return keys;
  }
  com::Ptr<IVssAdmin> admin;
  if (const HRESULT created = Coordinator(&admin); FAILED(created)) {
    LogLine("CoCreateInstance(CLSID_VSSCoordinator) FAILED, hr=0x%08x\n", static_cast<unsigned>(created));
    if (created == REGDB_E_CLASSNOTREG) LogLine("REGDB_E_CLASSNOTREG\n");
    return created;
  }
  // RegisterProvider takes pointers to writable text, so the constants are copied into local
  // strings that live until the call is over.
  std::u16string name = snapwright::kProviderName, version = snapwright::kProviderVersion;
  const HRESULT result = admin->RegisterProvider(snapwright::kProviderId, CLSID_LumivaneProvider, name.data(),
                                                 VSS_PROV_SOFTWARE, version.data(), snapwright::kProviderVersionId);
  if (SUCCEEDED(result)) {
    snapwright::DebuggerOutput("CLumivaneProvider::LumivaneProvider Registered");
    LogLine("RegisterProvider() OK\n");
  } else if (const char* known = RegistrationFailure(result)) {
    LogLine("RegisterProvider() FAILED, %s\n", known);
  } else {
    LogLine("RegisterProvider() FAILED, code = 0x%X\n", static_cast<unsigned>(result));
  }
  return result;
}

// A provider the coordinator does not know is no failure: the keys go all the same.
void UnregisterFromCoordinator() {
  snapwright::DebuggerOutput("CLumivaneProvider:LumivaneProvider Unregistered");
  com::Ptr<IVssAdmin> admin;
  // `admin` holds an object only when the creation succeeded, hence the test before the call.
  if (SUCCEEDED(Coordinator(&admin))) admin->UnregisterProvider(snapwright::kProviderId);
}

// Builds what the server macro at the end works from: one class with its factory and key script,
// the application id, and the two hooks that tie registration to the coordinator.
com::ModuleDescription Describe() {
  com::ClassScript script;
  script.clsid = CLSID_LumivaneProvider;
  script.description = "LumivaneProvider Class";
  script.progid = "Snapwright.LumivaneProvider.1";
  script.version_independent_progid = "Snapwright.LumivaneProvider";
  script.type_library = LIBID_SnapwrightLib;
  // No value: the objects live in the main apartment, so their calls never overlap.
  script.threading_model = com::ThreadingModel::kSingle;
  script.app_id = true;
  com::ModuleDescription description;
  description.classes.push_back({CLSID_LumivaneProvider, &com::MakeClassFactory<snapwright::CLumivaneProvider>,
                                 com::StandardClassScript(script)});
  description.app_id = snapwright::kAppId;
  description.app_registration = com::StandardAppIdScript("Snapwright", "Snapwright.DLL");
  description.type_library = &com::OwnTypeLibrary;
  // The coordinator creates the provider from its class id, so the class keys must exist before it
  // is told of the provider; on removal the coordinator is told first, while the keys are still
  // there.
  description.after_registration = &RegisterWithCoordinator;
  description.before_unregistration = &UnregisterFromCoordinator;
  return description;
}

}  // namespace

LUMIVANE_COM_SERVER(Describe)
