/*
 * Builds the vendor commands as SCSI pass-through requests, sends them and turns the outcome into
 * an operating system error code. A request carries the command out and brings the SCSI status and
 * sense back in the same structure. Failure can therefore show at two levels: the open or the
 * control call returns an error, or the call succeeds and the device's refusal has to be read from
 * the sense.
 */
#include "shadow_provider/in_band/scsi_command.h"

#include <cstring>

#include "platform/os/file.h"
#include "platform/wire/vss/vss_command.h"
#include "shadow_provider/log/provider_log.h"

namespace snapwright {
namespace {

// The data direction is left to the device: the prepare's status comes back in the buffer.
constexpr uint8_t kDirectionLeftToDevice = 2;
constexpr uint32_t kTimeOutSeconds = 5;

// Fixed-format sense fields.
constexpr int kSenseKeyByte = 2;
constexpr int kAdditionalSenseCodeByte = 12;
constexpr int kQualifierByte = 13;

// The casts in the callers keep the low 8 bits of a signal kind, so 0x101 would go out as 1.
ScsiRequest Request(uint8_t sub_code, uint8_t byte6, uint32_t word8) {
  ScsiRequest request{};
  request.header = initiator::EmptyPassThroughRequest();
  request.header.CdbLength = vss_protocol::kVssCdbLength;
  request.header.DataIn = kDirectionLeftToDevice;
  request.header.TimeOutValue = kTimeOutSeconds;
  vss_protocol::BuildVssCdb(request.header.Cdb, sub_code);
  request.header.Cdb[vss_protocol::kVssSignalKindOffset] = byte6;
  vss_protocol::PutVssCdbWord(request.header.Cdb, vss_protocol::kVssSnapshotIdOffset, word8);
  return request;
}

}  // namespace

ScsiRequest SignalRequest(uint32_t signal_kind, uint32_t snapshot_id) {
  return Request(vss_protocol::kVssCommitSnapshot, static_cast<uint8_t>(signal_kind), snapshot_id);
}

// The request keeps the pointer and the device's answer is written through it, so `status` has to
// stay valid until the request has been sent.
ScsiRequest PrepareRequest(uint32_t signal_kind, uint32_t* status) {
  ScsiRequest request = Request(vss_protocol::kVssPrepareSnapshot, static_cast<uint8_t>(signal_kind), 0);
  request.header.DataTransferLength = sizeof *status;
  request.header.DataBuffer = status;
  return request;
}

ScsiRequest ProbeRequest() { return Request(vss_protocol::kVssIsSnapshotsSupported, 0, kProbedProviderVersion); }

// Success means that the request was carried through, not that the device accepted it; the caller
// still has to look at ScsiStatus.
os::ErrorCode SendRequest(os::Device& device, ScsiRequest* request) {
  return device.Control(os::kIoctlScsiPassThroughDirect, request, sizeof *request, request, sizeof *request);
}

// Reads key, code and qualifier in that order, and a recognised later field replaces the earlier
// result. Key 5 with code 4 gives not ready instead of 22, and qualifier 7 gives busy whatever
// came before. An unrecognised code or qualifier leaves the result as it is.
os::ErrorCode ScsiSenseToStatus(const uint8_t* sense) {
  os::ErrorCode result = os::kErrorGenFailure;
  // The key is the low four bits; the upper bits of this byte are flags.
  const uint8_t key = sense[kSenseKeyByte] & 0x0F;
  LogLine("iSCSI Command Error: SenseKey = ");
  if (key == 5) {
    LogLine("SCSI_SENSE_ILLEGAL_REQUEST");
    result = 22;
  } else if (key == 11) {
    LogLine("SCSI_SENSE_ABORTED_COMMAND");
    result = 1235;
  } else {
    LogLine("-SENSE KEY WAS NOT PARSED-");
    result = os::kErrorGenFailure;
  }
  LogLine("\n");
  LogLine("iSCSI Command Error: AdditionalSenseCode = ");
  if (sense[kAdditionalSenseCodeByte] == 4) {
    LogLine("SCSI_ADSENSE_LUN_NOT_READY");
    result = os::kErrorNotReady;
  } else if (sense[kAdditionalSenseCodeByte] == 0x20) {
    LogLine("SCSI_ADSENSE_ILLEGAL_COMMAND");
    result = 22;
  } else {
    LogLine("-ADDITIONAL SENSE CODE WAS NOT PARSED-");
  }
  LogLine("\n");
  LogLine("iSCSI Command Error: AdditionalSenseCodeQualifier = ");
  if (sense[kQualifierByte] == 7) {
    LogLine("SCSI_SENSEQ_OPERATION_IN_PROGRESS");
    result = os::kErrorBusy;
  } else {
    LogLine("-ADDITIONAL SENSE CODE QUALIFIER WAS NOT PARSED-");
  }
  LogLine("\n");
  return result;
}

os::ErrorCode SendScsiCommand(const std::string& device_path, ScsiRequest* request) {
  LogLine("Open device\n");
  os::Device device;
  if (const os::ErrorCode error = device.Open(device_path, os::kAccessReadWrite, os::kShareReadWrite)) {
    LogLine("m_hDevice == INVALID_HANDLE_VALUE. Device open error (device path: %s). WinError = %d\n",
            device_path.c_str(), static_cast<int>(error));
    return error;
  }
  LogLine("Sending command to device\n");
  if (const os::ErrorCode error = SendRequest(device, request)) {
    LogLine("Failed to send SCSI command. WinError = %d \n", static_cast<int>(error));
    return error;
  }
  LogLine("Close device\n");
  device.Close();
  // The status and sense lie in the caller's request, so they can still be read after the device
  // is closed.
  if (request->header.ScsiStatus != 0) return ScsiSenseToStatus(request->header.SenseInfo);
  return os::kErrorSuccess;
}

os::ErrorCode ProbeScsiDevice(const std::string& drive_path, bool* supported) {
  LogLine("Construct command\n");
  ScsiRequest request = ProbeRequest();
  LogLine("version of VSS provider ia = %d\n", static_cast<int>(kProbedProviderVersion));
  // Opening, sending and a refusal by the device all end in one code, so `supported` is true for a
  // probe answered with status 0 and false for the rest.
  const os::ErrorCode result = SendScsiCommand(drive_path, &request);
  *supported = result == os::kErrorSuccess;
  return result;
}

}  // namespace snapwright
