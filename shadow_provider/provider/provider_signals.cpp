// The provider object's in-band side: the abort request of the agent, and the signal and
// prepare commands to the set's first volume.
#include <string>

#include "platform/os/file.h"
#include "platform/vss/agent/shared_block.h"
#include "shadow_provider/in_band/scsi_command.h"
#include "shadow_provider/log/provider_log.h"
#include "shadow_provider/provider/lumivane_provider.h"
#include "shadow_provider/provider/volume_name.h"

namespace snapwright {
namespace {

constexpr HRESULT kSignalFailed = VSS_E_UNEXPECTED_PROVIDER_ERROR;

// A command the disk refused: its sense read out, so no step goes on as if the server had acted.
bool Refused(const ScsiRequest& request) {
  // Success of SendRequest only means that the command travelled; the disk can still refuse it. So
  // callers ask SendRequest first and this second. Status 0 is SCSI's GOOD, and only a nonzero
  // status has its sense decoded.
  if (request.header.ScsiStatus == 0) return false;
  const os::ErrorCode error = ScsiSenseToStatus(request.header.SenseInfo);
  LogLine("SCSI status 0x%02X, WinError = %d\n", request.header.ScsiStatus, static_cast<int>(error));
  return true;
}

}  // namespace

// The event's mere existence is the request: it is opened and closed at once, never waited on.
// Nothing is sent here; the kind and the pending mark are left in the object for a later signal.
// Without the event, no member changes.
bool CLumivaneProvider::CheckAbortRequest() {
  os::NamedEvent abort;
  if (!OpenAgentEvent(vss::kAbortEventName, &abort)) return false;
  abort.Close();
  m_signalKind = 2;
  m_signalPending = true;
  // The block is read in whole, changed in one word and written back, so the write does not put
  // stale words over what the agent has stored since the last read.
  m_sharedBlock.Read(&m_localCopy);
  SetBlockWord(&m_localCopy, vss::kAbortRequestedOffset, 1);
  m_sharedBlock.Write(m_localCopy);
  SetProgress(0);
  return true;
}

// The open device stays in m_hDevice between calls, so the modes must come in the order open,
// send, close. A second open before a close fails and leaves the open device as it is.
HRESULT CLumivaneProvider::SendSignal(SignalMode mode) {
  switch (mode) {
    case SS_OPEN:
      LogLine("SS_OPEN (volumes = %i)", static_cast<int>(m_vSnapshotInfo.size()));
      if (m_vSnapshotInfo.empty()) {
        LogLine("m_vSnapshotInfo.size() < 1");
        return kSignalFailed;
      }
      if (m_hDevice.IsOpen()) {
        LogLine("m_hDevice != NULL");
        return kSignalFailed;
      }
      if (m_hDevice.Open(VolumeText(m_vSnapshotInfo.front()), os::kAccessReadWrite, os::kShareReadWrite) !=
          os::kErrorSuccess) {
        LogLine("m_hDevice == INVALID_HANDLE_VALUE");
        m_hDevice.Close();
        return kSignalFailed;
      }
      return S_OK;
    case SS_SEND: {
      LogLine("SS_SEND");
      // The identifier comes from the local copy as it stands now; the shared block is not read
      // again here.
      const uint32_t snapshot_id = BlockWord(m_localCopy, vss::kSnapshotIdOffset);
      ScsiRequest request = SignalRequest(m_signalKind, snapshot_id);
      LogLine("snapshotID in prov = 0x%X", snapshot_id);
      if (SendRequest(m_hDevice, &request) != os::kErrorSuccess) {
        LogLine("Failed to send SCSI command \n");
        return kSignalFailed;
      }
      return Refused(request) ? kSignalFailed : S_OK;
    }
    case SS_CLOSE:
      LogLine("SS_CLOSE");
      m_hDevice.Close();
      return S_OK;
  }
  LogLine("Unknown mode");
  return kSignalFailed;
}

// A failed open returns at once, as there is nothing to send to or close. After that the close
// always runs, and a failed send outranks its result: send VSS_E_UNEXPECTED_PROVIDER_ERROR and
// close S_OK give the error.
HRESULT CLumivaneProvider::SendWholeSignal() {
  HRESULT result = SendSignal(SS_OPEN);
  if (result < 0) return result;
  result = SendSignal(SS_SEND);
  // Closed after a failed send as well, so the next signal can open the volume again.
  const HRESULT closed = SendSignal(SS_CLOSE);
  return result < 0 ? result : closed;
}

// Works on a device of its own instead of m_hDevice, so it neither needs nor disturbs a signal
// that is open.
HRESULT CLumivaneProvider::SendPrepareSignal(uint32_t* status) {
  LogLine("SS_OPEN (volumes = %i)", static_cast<int>(m_vSnapshotInfo.size()));
  if (m_vSnapshotInfo.empty()) {
    LogLine("m_vSnapshotInfo.size() < 1");
    return kSignalFailed;
  }
  os::Device device;
  if (device.Open(VolumeText(m_vSnapshotInfo.front()), os::kAccessReadWrite, os::kShareReadWrite) !=
      os::kErrorSuccess) {
    LogLine("hDevice == INVALID_HANDLE_VALUE");
    return kSignalFailed;
  }
  LogLine("SS_SEND");
  ScsiRequest request = PrepareRequest(m_signalKind, status);
  if (SendRequest(device, &request) != os::kErrorSuccess) {
    LogLine("Failed to send SCSI command \n");
    return kSignalFailed;
  }
  // Kept until after the close, so a refused command closes the device too and its sense is logged
  // before SS_CLOSE.
  const bool refused = Refused(request);
  LogLine("SS_CLOSE");
  device.Close();
  return refused ? kSignalFailed : S_OK;
}

}  // namespace snapwright
