/*
 * Takes a snapshot set through its life as the coordinator calls in, and passes the prepare,
 * commit and abort steps on to the disk. BeginPrepareSnapshot collects volumes,
 * EndPrepareSnapshots polls until the device has prepared, PreCommitSnapshots gives the agent a
 * last chance to abort, and CommitSnapshots sends the signal. These last three must come in that
 * order and with the same set id, which CheckStep enforces through m_state and m_snapshotSetId.
 * Along the way the steps report rising progress numbers to the agent, whose block is kept in
 * m_localCopy. Each interface method runs its body inside Serve.
 */
#include "shadow_provider/provider/lumivane_provider.h"

#include <cstring>
#include <new>
#include <string>

#include "platform/com/runtime.h"
#include "platform/os/clock.h"
#include "platform/os/file.h"
#include "platform/vss/admin.h"
#include "platform/vss/agent/shared_block.h"
#include "shadow_provider/in_band/scsi_command.h"
#include "shadow_provider/log/provider_log.h"
#include "shadow_provider/provider/volume_name.h"

namespace snapwright {
namespace {

// The object whose construction brings the count to this attaches the agent's block, and the
// one whose destruction brings it back below settles a pending signal. The coordinator holds one
// object per provider while it runs a set, so that is the first and last live object.
constexpr int kAttachingObjectCount = 1;

// 500 attempts have 499 waits of 1200 ms between them, 598800 ms in all, plus the time of the
// sends. The limit of 600000 is used in the log line alone; the attempt count is what ends the
// loop, so change the three together.
constexpr int kPrepareAttempts = 500;
constexpr uint32_t kPrepareWaitMs = 1200;
constexpr unsigned kPrepareTimeLimitMs = 600000;

// Runs one method's body between its trace lines, after its marker for the debugger output.
template <class Body>
HRESULT Serve(const char* name, const char* marker, Body body) {
  // The trace object outlives the body, so the leave line comes after everything the body logs.
  // Exceptions of the body become results here, because they must not cross a COM interface; the
  // provider's containers throw std::bad_alloc when the module's heap is exhausted.
  ScopedTrace trace(name);
  DebuggerOutput(marker);
  try {
    return body();
  } catch (const std::bad_alloc&) {
    LogLine("out of memory in %s\n", name);
    return E_OUTOFMEMORY;
  } catch (...) {
    return S_FALSE;
  }
}

// Logs a result and hands it back, so that it can stand in a return statement.
HRESULT Returning(HRESULT result) {
  LogLine("returning 0x%08x", static_cast<unsigned>(result));
  return result;
}

void LogState(const char* state) { LogLine("\nState is now %s", state); }

}  // namespace

// Shared by all objects and changed without a lock; this relies on the single threading model the
// module registers, under which constructors and destructors do not overlap.
int CLumivaneProvider::ms_objectCount = 0;

CLumivaneProvider::CLumivaneProvider() {
  ScopedTrace trace("CLumivaneProvider::CLumivaneProvider");
  // Logs the count before this object is added: the first object is obj0, then raises the count to
  // 1 and attaches. A second one is obj1 and its m_sharedBlock stays detached.
  LogLine("construct obj%d", ms_objectCount);
  if (++ms_objectCount == kAttachingObjectCount) m_sharedBlock.Attach(&m_localCopy);
}

CLumivaneProvider::~CLumivaneProvider() {
  ScopedTrace trace("CLumivaneProvider::~CLumivaneProvider");
  // The count is lowered inside the log call's argument, so this line must stay even if the
  // logging goes. The last object logs obj0 and enters the branch below.
  LogLine("destruct obj%d", --ms_objectCount);
  if (ms_objectCount == kAttachingObjectCount - 1) {
    if (m_signalPending) {
      // Kind 0 is the one CommitSnapshots sends. A signal still pending at the end must not go out
      // as that, so it becomes 3; another kind is sent as it is.
      if (m_signalKind == 0) m_signalKind = 3;
      if (SendWholeSignal() < 0) LogLine("~CLumivaneSnapwright(): FAILED(SendSignal())\n");
    }
  }
  // Does nothing for an object that did not attach.
  m_sharedBlock.Detach();
  OnUnload(0);
}

HRESULT CLumivaneProvider::SetContext(LONG) {
  return Serve("CLumivaneProvider::SetContext", "CLumivaneProvider:::SetContext ", [] { return S_OK; });
}

HRESULT CLumivaneProvider::GetSnapshotProperties(VSS_ID, VSS_SNAPSHOT_PROP*) {
  return Serve("CLumivaneProvider::GetSnapshotProperties", "CLumivaneProvider:::GetSnapshotProperties ",
               [] { return Returning(S_OK); });
}

HRESULT CLumivaneProvider::Query(VSS_ID, VSS_OBJECT_TYPE, VSS_OBJECT_TYPE, IVssEnumObject** enumeration) {
  return Serve("CLumivaneProvider::Query", "CLumivaneProvider:::Query ", [&] {
    if (!enumeration) return E_POINTER;
    *enumeration = nullptr;
    // The coordinator may answer without an enumeration: the caller then gets none.
    CoCreateInstance(CLSID_VSSCoordinator, nullptr, CLSCTX_ALL, IID_IVssEnumObject,
                     reinterpret_cast<void**>(enumeration));
    LogLine("Created object");
    return S_OK;
  });
}

HRESULT CLumivaneProvider::DeleteSnapshots(VSS_ID, VSS_OBJECT_TYPE, BOOL, LONG*, VSS_ID*) {
  return Serve("CLumivaneProvider::DeleteSnapshots", "CLumivaneProvider:::DeleteSnapshots ", [] { return S_OK; });
}

// Adds one volume to the set and starts preparing it on the device. It is called once per volume,
// so the state stays VSS_SS_PREPARING and the list grows until EndPrepareSnapshots. The volume is
// recorded before the abort check and the send, so it stays in the list when either of them ends
// in an error.
HRESULT CLumivaneProvider::BeginPrepareSnapshot(VSS_ID set_id, VSS_ID, VSS_PWSZ volume_name, LONG) {
  return Serve("CLumivaneProvider::BeginPrepareSnapshot", "CLumivaneProvider:::BeginPrepareSnapshot", [&] {
    // These states mean that no set is under way, so names left from the previous one are dropped.
    // In VSS_SS_PREPARING the list is kept, since earlier calls for the same set filled it.
    if (m_state == VSS_SS_UNKNOWN || m_state == VSS_SS_CREATED || m_state == VSS_SS_ABORTED) m_vSnapshotInfo.clear();
    const std::optional<VolumeName> name = CopyVolumeName(volume_name);
    if (!name) {
      LogLine("volume name refused: missing, empty or longer than %zu characters\n", kVolumeNameLimit);
      return E_INVALIDARG;
    }
    {
      ScopedTrace find("CLumivaneProvider::FindVolume");
      for (const VolumeName& kept : m_vSnapshotInfo) {
        // A volume named twice is accepted without a second prepare command, and the state and set
        // id stay as they are.
        if (kept == *name) {
          LogLine("FindVolume ok -> throw S_OK");
          return S_OK;
        }
      }
    }
    m_vSnapshotInfo.push_back(*name);
    m_state = VSS_SS_PREPARING;
    LogState("VSS_SS_PREPARING");
    m_snapshotSetId = set_id;
    if (CheckAbortRequest()) {
      LogLine("throw VSS_E_PROVIDER_VETO to abort snapshot");
      return VSS_E_PROVIDER_VETO;
    }
    LogLine("INFORM: Sending SendPrepareSignal command to device (%s)", VolumeText(*name).c_str());
    uint32_t status = 0;
    HRESULT result = SendPrepareSignal(&status);
    // A send that failed keeps its own result, and `status` is looked at only after a good send.
    // Both 0 (done) and 997 (busy) are accepted, as EndPrepareSnapshots waits for the busy case;
    // 1627, for example, becomes VSS_E_UNEXPECTED_PROVIDER_ERROR.
    if (result != S_OK) {
      LogLine("WARNING: SendPrepareSignal returned HResult = %d", static_cast<int>(result));
    } else if (status != kPrepareDone && status != kPrepareBusy) {
      LogLine("ERROR: SendPrepareSignal returned status = %d", static_cast<int>(status));
      result = VSS_E_UNEXPECTED_PROVIDER_ERROR;
    }
    LogLine("DEBUG: SendPrepareSignal returned status: %d", static_cast<int>(status));
    // Reported after a failed prepare as well; the returned result is what tells the coordinator.
    SetProgress(2);
    return result;
  });
}

// Finds the one physical disk under the volume and probes it. Apart from a null `supported`, every
// refusal is an answer and not an error: the method returns S_OK with `supported` at 0, so the
// coordinator can go on to ask another provider.
HRESULT CLumivaneProvider::IsVolumeSupported(VSS_PWSZ volume_name, BOOL* supported) {
  return Serve("CLumivaneProvider::IsVolumeSupported", "CLumivaneProvider:::IsVolumeSupported ", [&] {
    if (!supported) return E_POINTER;
    *supported = 0;
    const std::optional<VolumeName> name = CopyVolumeName(volume_name);
    if (!name) {
      LogLine("volume name refused: missing, empty or longer than %zu characters\n", kVolumeNameLimit);
      LogLine("Volume '%s' is NOT supported by provider\n", "");
      DebuggerOutput("NOT supported by provider");
      return S_OK;
    }
    const std::string text = VolumeText(*name);
    bool is_supported = false;
    os::Device volume;
    // An error code of 0 means success, so the branch is taken only when the open failed.
    if (const os::ErrorCode error = volume.Open(text, os::kAccessRead, os::kShareReadWrite)) {
      LogLine("CreateFile failed. Error %u ", error);
    } else {
      uint8_t answer[4096] = {};
      uint32_t count = 0;
      // The answer starts with the 4-byte number of extents, and the extents follow the header.
      // The comma expression copies that number only after the call succeeded, and memcpy avoids
      // reading a byte buffer through a pointer of another type.
      if (const os::ErrorCode asked = volume.Control(os::kIoctlVolumeGetVolumeDiskExtents, nullptr, 0, answer,
                                                     sizeof answer)) {
        LogLine("'%s' IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS failed (error %u)\n", text.c_str(), asked);
      } else if (std::memcpy(&count, answer, sizeof count), count == 0) {
        LogLine("'%s' volume is not supported. NumberOfDiskExtents == 0.\n", text.c_str());
      } else if (count > 1) {
        LogLine("'%s' volume is not supported. Multiextent (spanned) volumes are not currently supported.\n",
                text.c_str());
      } else {
        uint32_t disk = 0;
        // The disk number is the first field of an extent. With exactly one extent there is one
        // disk to ask; disk 2 gives the path \\.\PhysicalDrive2.
        std::memcpy(&disk, answer + os::kDiskExtentsHeaderSize, sizeof disk);
        LogLine("'%s' uses the disk (PhysicalDrive%d)\n", text.c_str(), static_cast<int>(disk));
        const std::string drive = "\\\\.\\PhysicalDrive" + std::to_string(disk);
        if (ProbeScsiDevice(drive, &is_supported) != os::kErrorSuccess) {
          LogLine("IsDeviceSupported failed. Error %u for physical drive %s", 1u, drive.c_str());
        }
      }
      volume.Close();
    }
    *supported = is_supported ? 1 : 0;
    if (is_supported) {
      LogLine("Volume '%s' is supported by provider\n", text.c_str());
      DebuggerOutput("supported by provider");
    } else {
      LogLine("Volume '%s' is NOT supported by provider\n", text.c_str());
      DebuggerOutput("NOT supported by provider");
    }
    return S_OK;
  });
}

HRESULT CLumivaneProvider::IsVolumeSnapshotted(VSS_PWSZ, BOOL* snapshots_present, LONG* snapshot_compatibility) {
  return Serve("CLumivaneProvider::IsVolumeSnapshotted", "CLumivaneProvider:::IsVolumeSnapshotted ", [&] {
    // Both outputs are optional, and neither is written through a null pointer.
    if (snapshots_present) *snapshots_present = 0;
    if (snapshot_compatibility) *snapshot_compatibility = 0;
    return S_OK;
  });
}

HRESULT CLumivaneProvider::SetSnapshotProperty(VSS_ID, VSS_SNAPSHOT_PROPERTY_ID, VARIANT) {
  return Serve("CLumivaneProvider::SetSnapshotProperty", "CLumivaneProvider:::SetSnapshotProperty ",
               [] { return S_OK; });
}

HRESULT CLumivaneProvider::RevertToSnapshot(VSS_ID) {
  return Serve("CLumivaneProvider::RevertToSnapshot", "CLumivaneProvider:::RevertToSnapshot ", [] { return S_OK; });
}

HRESULT CLumivaneProvider::QueryRevertStatus(VSS_PWSZ, IVssAsync** operation) {
  return Serve("CLumivaneProvider::QueryRevertStatus", "CLumivaneProvider:::QueryRevertStatus ", [&] {
    if (operation) *operation = nullptr;
    return S_OK;
  });
}

// Tests the state first and the set id second, so a call that is wrong in both ways logs
// `order_line`. It changes nothing itself: what a veto does to m_state is left to the caller.
HRESULT CLumivaneProvider::CheckStep(int expected_state, const VSS_ID& set_id, const char* order_line,
                                     const char* set_line) const {
  if (m_state != expected_state) {
    LogLine("%s", order_line);
    return VSS_E_PROVIDER_VETO;
  }
  if (set_id != m_snapshotSetId) {
    LogLine("%s", set_line);
    return VSS_E_PROVIDER_VETO;
  }
  return S_OK;
}

// Marks the set as aborted in this object only, without a signal to the device. CheckStep then
// vetoes the later steps, and the next BeginPrepareSnapshot starts with an empty list.
void CLumivaneProvider::Abort() {
  LogState("VSS_SS_ABORTED");
  m_state = VSS_SS_ABORTED;
}

// Repeats the prepare command until the device no longer answers busy. A wrong step, a failed
// send, a failed status, a timeout or an abort request each end in Abort, so PreCommitSnapshots
// can follow only a result of S_OK.
HRESULT CLumivaneProvider::EndPrepareSnapshots(VSS_ID set_id) {
  return Serve("CLumivaneProvider::EndPrepareSnapshots", "CLumivaneProvider::EndPrepareSnapshots ", [&] {
    HRESULT result = CheckStep(VSS_SS_PREPARING, set_id, "EndPrepareSnapshots called out of order \n",
                               "Unexpected snapshot set ID during EndPrepareSnapshots \n");
    if (result == S_OK) {
      m_state = VSS_SS_PREPARED;
      LogState("VSS_SS_PREPARED");
      LogLine("INFORM: Checking: Is snapshot prepared?");
      uint32_t status = 0;
      bool timed_out = false;
      for (int attempt = 1;; ++attempt) {
        // The first attempt goes out at once; the wait comes before each later one, so no time is
        // lost after the final answer.
        if (attempt > 1) {
          LogLine("INFORM: Waiting %dms before next attempt(#%d) checking of \"Is snapshot prepared?\"",
                  static_cast<int>(kPrepareWaitMs), attempt - 1);
          os::Sleep(kPrepareWaitMs);
        }
        LogLine("INFORM: Sending BeginPrepareSnapshot command to device");
        const HRESULT sent = SendPrepareSignal(&status);
        if (sent != S_OK) {
          LogLine("WARNING: SendPrepareSignal returned WinError = %d", static_cast<int>(sent));
          // A failed send ends the loop at any attempt. It counts as a timeout only on attempt 500
          // with `status` at busy; otherwise the send's own result is kept.
          if (status == kPrepareBusy && attempt == kPrepareAttempts) {
            timed_out = true;
          } else {
            result = sent;
          }
          break;
        }
        // 1627 is not the busy value, so the test below leaves the loop with this error in
        // `result`.
        if (status == kPrepareFailed) {
          LogLine("ERROR: SendPrepareSignal returned FAILED status = %d", static_cast<int>(status));
          result = VSS_E_UNEXPECTED_PROVIDER_ERROR;
        }
        LogLine("DEBUG: SendPrepareSignal returned status: %d", static_cast<int>(status));
        if (status != kPrepareBusy) break;
        if (attempt == kPrepareAttempts) {
          timed_out = true;
          break;
        }
      }
      if (timed_out) {
        LogLine("ERROR: Snapshot was not prepared in time (%u)!", kPrepareTimeLimitMs);
        result = VSS_E_PROVIDER_VETO;
      } else {
        SetProgress(3);
        // An abort request replaces an earlier error with the veto. After a timeout it is not
        // asked for, as the result is a veto already.
        if (CheckAbortRequest()) {
          LogLine("throw VSS_E_PROVIDER_VETO to abort snapshot");
          result = VSS_E_PROVIDER_VETO;
        }
      }
    }
    if (result != S_OK) Abort();
    return result;
  });
}

// Sends no command to the device: it advances the state, reports progress 4 and checks for an
// abort request before the commit.
HRESULT CLumivaneProvider::PreCommitSnapshots(VSS_ID set_id) {
  return Serve("CLumivaneProvider::PreCommitSnapshots", "CLumivaneProvider::PreCommitSnapshots ", [&] {
    HRESULT result = CheckStep(VSS_SS_PREPARED, set_id, "PreCommitSnapshots called out of order \n",
                               "Unexpected snapshot set ID during PreCommitSnapshots \n");
    if (result == S_OK) {
      m_state = VSS_SS_PRECOMMITTED;
      LogState("VSS_SS_PRECOMMITTED");
      SetProgress(4);
      if (CheckAbortRequest()) {
        LogLine("throw VSS_E_PROVIDER_VETO to abort snapshot");
        result = VSS_E_PROVIDER_VETO;
      }
    }
    if (result != S_OK) Abort();
    return result;
  });
}

HRESULT CLumivaneProvider::CommitSnapshots(VSS_ID set_id) {
  return Serve("CLumivaneProvider::CommitSnapshots", "CLumivaneProvider::CommitSnapshots ", [&] {
    const HRESULT checked = CheckStep(VSS_SS_PRECOMMITTED, set_id, "CommitSnapshots called out of order\n",
                                      "Unexpected snapshot set ID during CommitSnapshots \n");
    if (checked != S_OK) return checked;
    // The destructor sends a signal when this flag is set, so it is cleared before the commit
    // signal of kind 0 goes out.
    m_signalPending = false;
    m_signalKind = 0;
    // On a failed signal the method leaves before the delay, so progress 5 is not reported and the
    // state stays VSS_SS_PRECOMMITTED.
    if (SendWholeSignal() < 0) {
      LogLine("CommitSnapshots(): FAILED(SendSignal())\n");
      return VSS_E_PROVIDER_VETO;
    }
    // A delay in milliseconds from the provider's copy of the block: 250 holds back progress 5 and
    // the return by 250 ms, and 0 skips the wait.
    if (const uint32_t delay = BlockWord(m_localCopy, vss::kCommitDelayOffset)) {
      LogLine("Sleep %d ms", static_cast<int>(delay));
      os::Sleep(delay);
      LogLine("done");
    }
    SetProgress(5);
    m_state = VSS_SS_COMMITTED;
    LogState("VSS_SS_COMMITTED");
    return S_OK;
  });
}

// From here on the steps run without CheckStep: the set id is ignored and the state is set
// whatever it was.
HRESULT CLumivaneProvider::PostCommitSnapshots(VSS_ID, LONG) {
  return Serve("CLumivaneProvider::PostCommitSnapshots", "CLumivaneProvider::PostCommitSnapshots ", [&] {
    SetProgress(6);
    m_state = VSS_SS_PROCESSING_POSTCOMMIT;
    LogState("VSS_SS_PROCESSING_POSTCOMMIT");
    return S_OK;
  });
}

HRESULT CLumivaneProvider::PreFinalCommitSnapshots(VSS_ID) {
  return Serve("CLumivaneProvider::PreFinalCommitSnapshots", "CLumivaneProvider::PreFinalCommitSnapshots ", [&] {
    m_state = VSS_SS_PREFINALCOMMITTED;
    LogState("VSS_SS_PREFINALCOMMITTED");
    return Returning(S_OK);
  });
}

HRESULT CLumivaneProvider::PostFinalCommitSnapshots(VSS_ID) {
  return Serve("CLumivaneProvider::PostFinalCommitSnapshots", "CLumivaneProvider::PostFinalCommitSnapshots ",
               [&] {
                 SetProgress(7);
                 // This state lets the next BeginPrepareSnapshot clear the volume list and start a
                 // new set.
                 m_state = VSS_SS_CREATED;
                 return Returning(S_OK);
               });
}

// Reports progress 0 and, if the block calls for it, sends the abort signal of kind 1. A failed
// send is returned as it is; in the other cases the result is S_OK.
HRESULT CLumivaneProvider::AbortSnapshots(VSS_ID set_id) {
  return Serve("CLumivaneProvider::AbortSnapshots", "CLumivaneProvider::AbortSnapshots ", [&] {
    LogLine("AbortSnapshots() setId = {%.8x-%.4x-%.4x-%.2x%.2x-%.2x%.2x%.2x%.2x%.2x%.2x} ...", set_id.Data1,
            set_id.Data2, set_id.Data3, set_id.Data4[0], set_id.Data4[1], set_id.Data4[2], set_id.Data4[3],
            set_id.Data4[4], set_id.Data4[5], set_id.Data4[6], set_id.Data4[7]);
    SetProgress(0);
    // Takes the agent's current words before they are compared; when detached, the comparison uses
    // the copy as it was.
    m_sharedBlock.Read(&m_localCopy);
    // The signal is sent only when the two words are equal: 7 and 7 send it, 7 and 8 skip it and
    // still give S_OK.
    if (BlockWord(m_localCopy, vss::kMatchAOffset) == BlockWord(m_localCopy, vss::kMatchBOffset)) {
      m_signalPending = false;
      m_signalKind = 1;
      const HRESULT sent = SendWholeSignal();
      if (sent < 0) {
        LogLine("AbortSnapshots(): FAILED(SendSignal())\n");
        return sent;
      }
    }
    LogLine("AbortSnapshots: returning 0x%08x", 0u);
    return S_OK;
  });
}

HRESULT CLumivaneProvider::OnLoad(IUnknown*) {
  return Serve("CLumivaneProvider::OnLoad", "CLumivaneProvider::OnLoad ", [] { return S_OK; });
}

HRESULT CLumivaneProvider::OnUnload(BOOL) {
  return Serve("CLumivaneProvider::OnUnload", "CLumivaneProvider::OnUnload ", [] { return Returning(S_OK); });
}

}  // namespace snapwright
