// The test provider (test_provider.h).
#include "platform/vss/tests/test_provider/test_provider.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/com/class_factory.h"
#include "platform/os/text.h"
#include "platform/vss/provider.h"
#include "platform/vss/tests/test_provider/agent_block.h"
#include "platform/vss/tests/test_provider/in_band.h"
#include "platform/wire/vss/vss_command.h"

namespace {

// A null string becomes a printable word, since a string view cannot be made from a null pointer.
// Ill-formed UTF-16 is replaced rather than refused, so a log line still comes out.
std::string Utf8(const OLECHAR* text) {
  if (!text) return "(null)";
  return os::Utf16ToUtf8(std::u16string_view(text), os::InvalidText::kReplace).value_or("");
}

// An unset variable gives an empty string instead of null, because the callers compare the result
// with std::string, which must not be given a null pointer. The text belongs to the environment
// and is not to be freed.
const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool InBand() { return std::string(Variable(kTestProviderInBandVariable)) == "1"; }

// The two prepare statuses that are no failure. BeginPrepareSnapshot accepts either;
// EndPrepareSnapshots must end with kPrepared.
constexpr uint32_t kPrepared = 0;
constexpr uint32_t kStillPreparing = 997;
constexpr int kPrepareAttempts = 10;

// Opens and closes the file for each line, so a finished call's line is already handed to the
// system when a test reads the log. A file that cannot be opened loses the line without failing
// the call.
void LogLine(const std::string& line) {
  if (std::FILE* log = std::fopen(Variable(kTestProviderLogVariable), "a")) {
    std::fprintf(log, "%s\n", line.c_str());
    std::fclose(log);
  }
}

// The steps of a snapshot set share one pattern: log the call and ask for a veto through Called,
// then send the disk command if in band, then report progress. A vetoed step therefore sends
// nothing and reports nothing, except in AbortSnapshots. volume_ carries over from
// BeginPrepareSnapshot to the later steps, so a set has to stay with one object; it has no lock
// and relies on calls that do not overlap.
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
    const HRESULT hr = Called("BeginPrepareSnapshot", set_id, " " + com::GuidText(snapshot_id) + " " + Utf8(volume));
    if (hr != S_OK) return hr;
    if (InBand()) {
      // Only the first volume since the last clear is kept; a later BeginPrepareSnapshot of the
      // same set sends its prepare command to that volume again, not to its own.
      if (volume_.empty()) {
        volume_ = Utf8(volume);
        // With the trailing backslash the name would mean the volume's root directory; without it,
        // the volume device.
        if (volume_.ends_with('\\')) volume_.pop_back();
      }
      uint32_t status = 0;
      // A disk that is still preparing is no error yet, as EndPrepareSnapshots goes on asking. Any
      // other nonzero status fails the step before progress 2 is reported.
      if (!Prepare(&status) || (status != kPrepared && status != kStillPreparing)) {
        return VSS_E_UNEXPECTED_PROVIDER_ERROR;
      }
    }
    test_provider::SetProgress(2);
    return S_OK;
  }
  HRESULT IsVolumeSupported(VSS_PWSZ volume, BOOL* supported) override {
    if (!supported) return E_POINTER;
    *supported = Utf8(volume) != Variable(kTestProviderRefuseVariable);
    std::string details = " " + Utf8(volume);
    // A volume refused by name is not probed. For the others a failed probe counts as unsupported,
    // and the call itself still succeeds: the verdict is in *supported, the cause in the log.
    if (*supported && InBand()) {
      uint32_t extents = 0;
      const os::ErrorCode error = test_provider::VolumeExtentCount(Utf8(volume), &extents);
      *supported = error == os::kErrorSuccess && extents == 1;
      details += error ? " error " + std::to_string(error) : " extents " + std::to_string(extents);
    }
    // Logged last, so that the line can hold the probe's result, such as " extents 2" for a volume
    // that is turned down.
    return Called("IsVolumeSupported", GUID_NULL, details);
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

  HRESULT EndPrepareSnapshots(VSS_ID set_id) override {
    const HRESULT hr = Called("EndPrepareSnapshots", set_id);
    if (hr != S_OK) return hr;
    if (InBand()) {
      // Starting from kStillPreparing lets the loop send at least one command. Answers of 997, 997
      // and 0 take three commands and succeed; an answer of 5 ends the loop at once and fails, as
      // do ten answers of 997.
      uint32_t status = kStillPreparing;
      for (int attempt = 0; attempt < kPrepareAttempts && status == kStillPreparing; ++attempt) {
        if (!Prepare(&status)) return VSS_E_UNEXPECTED_PROVIDER_ERROR;
      }
      if (status != kPrepared) return VSS_E_UNEXPECTED_PROVIDER_ERROR;
    }
    return Progress(3);
  }
  HRESULT PreCommitSnapshots(VSS_ID set_id) override {
    const HRESULT hr = Called("PreCommitSnapshots", set_id);
    return hr == S_OK ? Progress(4) : hr;
  }
  HRESULT CommitSnapshots(VSS_ID set_id) override {
    const HRESULT hr = Called("CommitSnapshots", set_id);
    if (hr != S_OK) return hr;
    // The signal has to get through before progress 5 is written, so an agent does not see a
    // commit that the disk did not accept.
    if (InBand() && !Signal(vss_protocol::kVssSignalCommit)) return VSS_E_UNEXPECTED_PROVIDER_ERROR;
    return Progress(5);
  }
  HRESULT PostCommitSnapshots(VSS_ID set_id, LONG count) override {
    const HRESULT hr = Called("PostCommitSnapshots", set_id, " " + std::to_string(count));
    return hr == S_OK ? Progress(6) : hr;
  }
  HRESULT PreFinalCommitSnapshots(VSS_ID set_id) override { return Called("PreFinalCommitSnapshots", set_id); }
  HRESULT PostFinalCommitSnapshots(VSS_ID set_id) override {
    const HRESULT hr = Called("PostFinalCommitSnapshots", set_id);
    if (hr != S_OK) return hr;
    // Forgets the volume so that the next set can choose its own first one.
    volume_.clear();
    return Progress(7);
  }
  HRESULT AbortSnapshots(VSS_ID set_id) override {
    const HRESULT hr = Called("AbortSnapshots", set_id);
    // Runs even when the abort is vetoed, since cleaning up must not depend on the veto; hr only
    // decides what the caller hears. The signal's result is dropped because Send has logged a
    // failure already. Without a volume no prepare was sent, and there is nothing to abort on a
    // disk.
    if (InBand() && !volume_.empty()) Signal(vss_protocol::kVssSignalAbort);
    volume_.clear();
    test_provider::SetProgress(0);
    return hr;
  }

  HRESULT OnLoad(IUnknown*) override { return Called("OnLoad"); }
  HRESULT OnUnload(BOOL) override { return Called("OnUnload"); }

 private:
  static HRESULT Progress(uint32_t value) {
    test_provider::SetProgress(value);
    return S_OK;
  }

  // One vendor command to the set's first volume; false (with a log line) when the disk cannot
  // be reached or answers other than GOOD.
  bool Send(uint8_t sub_code, uint8_t signal_kind, uint32_t snapshot_id, test_provider::InBandAnswer* answer) {
    const os::ErrorCode error = test_provider::SendVendorCommand(volume_, sub_code, signal_kind, snapshot_id, answer);
    if (error == os::kErrorSuccess && answer->scsi_status == 0) return true;
    LogLine("InBand " + std::to_string(sub_code) + " " + volume_ + " error " + std::to_string(error) + " status " +
            std::to_string(answer->scsi_status));
    return false;
  }
  // True means only that the command got through with GOOD; the caller still has to judge *status,
  // which is left alone on false. The snapshot id is sent as 0 here, and the agent's id goes out
  // with Signal.
  bool Prepare(uint32_t* status) {
    test_provider::InBandAnswer answer;
    if (!Send(vss_protocol::kVssPrepareSnapshot, vss_protocol::kVssSignalCommit, 0, &answer)) return false;
    *status = answer.prepare_status;
    return true;
  }
  // Commit and abort travel under the same sub-code and differ in `kind` alone. The agent's id is
  // read at the moment of sending.
  bool Signal(uint8_t kind) {
    test_provider::InBandAnswer answer;
    return Send(vss_protocol::kVssCommitSnapshot, kind, test_provider::AgentSnapshotId(), &answer);
  }

  // Writes "Method {set} details" to the log and gives the veto when the method is the one named.
  static HRESULT Called(const std::string& method, const VSS_ID& set_id = GUID_NULL, const std::string& details = "") {
    LogLine(method + " " + com::GuidText(set_id) + details);
    return method == Variable(kTestProviderVetoVariable) ? VSS_E_PROVIDER_VETO : S_OK;
  }

  std::string volume_;  // the set's first volume, which the in-band commands go to
};

com::ModuleDescription Describe() {
  com::ClassScript script;
  script.clsid = CLSID_TestProvider;
  script.description = "Test Snapshot Provider Class";
  // No value: the objects live in the main apartment, so their calls never overlap.
  script.threading_model = com::ThreadingModel::kSingle;
  com::ModuleDescription description;
  description.classes.push_back(
      {CLSID_TestProvider, &com::MakeClassFactory<CTestProvider>, com::StandardClassScript(script)});
  return description;
}

}  // namespace

LUMIVANE_COM_SERVER(Describe)
