// The test provider (test_provider.h).
#include "platform/vss/tests/test_provider/test_provider.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/com/class_factory.h"
#include "platform/os/text.h"
#include "platform/vss/provider.h"

namespace {

std::string Utf8(const OLECHAR* text) {
  if (!text) return "(null)";
  return os::Utf16ToUtf8(std::u16string_view(text), os::InvalidText::kReplace).value_or("");
}

const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

class CTestProvider : public com::ObjectRoot,
                      public IVssSoftwareSnapshotProvider,
                      public IVssProviderCreateSnapshotSet,
                      public IVssProviderNotifications {
 public:
  using Interfaces =
      com::InterfaceList<IVssSoftwareSnapshotProvider, IVssProviderCreateSnapshotSet, IVssProviderNotifications>;
  static constexpr bool kAggregatable = false;

  HRESULT SetContext(LONG) override { return Called("SetContext"); }
  HRESULT GetSnapshotProperties(VSS_ID, VSS_SNAPSHOT_PROP*) override { return Called("GetSnapshotProperties"); }
  HRESULT Query(VSS_ID, VSS_OBJECT_TYPE, VSS_OBJECT_TYPE, IVssEnumObject** enumeration) override {
    if (enumeration) *enumeration = nullptr;
    return Called("Query");
  }
  HRESULT DeleteSnapshots(VSS_ID, VSS_OBJECT_TYPE, BOOL, LONG*, VSS_ID*) override { return Called("DeleteSnapshots"); }
  HRESULT BeginPrepareSnapshot(VSS_ID set_id, VSS_ID snapshot_id, VSS_PWSZ volume, LONG) override {
    return Called("BeginPrepareSnapshot", set_id, " " + com::GuidText(snapshot_id) + " " + Utf8(volume));
  }
  HRESULT IsVolumeSupported(VSS_PWSZ volume, BOOL* supported) override {
    if (!supported) return E_POINTER;
    *supported = Utf8(volume) != Variable(kTestProviderRefuseVariable);
    return Called("IsVolumeSupported", GUID_NULL, " " + Utf8(volume));
  }
  HRESULT IsVolumeSnapshotted(VSS_PWSZ, BOOL* present, LONG* compatibility) override {
    if (present) *present = 0;
    if (compatibility) *compatibility = 0;
    return Called("IsVolumeSnapshotted");
  }
  HRESULT SetSnapshotProperty(VSS_ID, VSS_SNAPSHOT_PROPERTY_ID, VARIANT) override {
    return Called("SetSnapshotProperty");
  }
  HRESULT RevertToSnapshot(VSS_ID) override { return Called("RevertToSnapshot"); }
  HRESULT QueryRevertStatus(VSS_PWSZ, IVssAsync** operation) override {
    if (operation) *operation = nullptr;
    return Called("QueryRevertStatus");
  }

  HRESULT EndPrepareSnapshots(VSS_ID set_id) override { return Called("EndPrepareSnapshots", set_id); }
  HRESULT PreCommitSnapshots(VSS_ID set_id) override { return Called("PreCommitSnapshots", set_id); }
  HRESULT CommitSnapshots(VSS_ID set_id) override { return Called("CommitSnapshots", set_id); }
  HRESULT PostCommitSnapshots(VSS_ID set_id, LONG count) override {
    return Called("PostCommitSnapshots", set_id, " " + std::to_string(count));
  }
  HRESULT PreFinalCommitSnapshots(VSS_ID set_id) override { return Called("PreFinalCommitSnapshots", set_id); }
  HRESULT PostFinalCommitSnapshots(VSS_ID set_id) override { return Called("PostFinalCommitSnapshots", set_id); }
  HRESULT AbortSnapshots(VSS_ID set_id) override { return Called("AbortSnapshots", set_id); }

  HRESULT OnLoad(IUnknown*) override { return Called("OnLoad"); }
  HRESULT OnUnload(BOOL) override { return Called("OnUnload"); }

 private:
  // Writes "Method {set} details" to the log and gives the veto when the method is the one named.
  static HRESULT Called(const std::string& method, const VSS_ID& set_id = GUID_NULL, const std::string& details = "") {
    if (std::FILE* log = std::fopen(Variable(kTestProviderLogVariable), "a")) {
      std::fprintf(log, "%s %s%s\n", method.c_str(), com::GuidText(set_id).c_str(), details.c_str());
      std::fclose(log);
    }
    return method == Variable(kTestProviderVetoVariable) ? VSS_E_PROVIDER_VETO : S_OK;
  }
};

com::ModuleDescription Describe() {
  com::ClassScript script;
  script.clsid = CLSID_TestProvider;
  script.description = "Test Snapshot Provider Class";
  com::ModuleDescription description;
  description.classes.push_back(
      {CLSID_TestProvider, &com::MakeClassFactory<CTestProvider>, com::StandardClassScript(script)});
  return description;
}

}  // namespace

LUMIVANE_COM_SERVER(Describe)
