// The senders of the partner control commands: each builds its parameter and data, passes the
// command's version gate, sends by the command's channel order and reads the reply by its
// layout once the send was delivered.
#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstring>
#include <span>
#include <mutex>
#include <condition_variable>
#include <new>

#include "mirror_plugin/core/little_endian.h"
#include "mirror_plugin/core/snapshot_information.h"
#include "mirror_plugin/header/partner_description_record.h"
#include "mirror_plugin/header/partner_info.h"
#include "mirror_plugin/link/link_credentials.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_node_owner.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {
namespace {

// The one placeholder is the reporting method's name. Every sender in this file that checks
// IsInitialized() itself logs this line and returns kErrorAppInitFailure, so a node that is not
// set up gives one error whichever command was tried.
constexpr char kNotInitialized[] =
    "%s: EXITing with failure(failed), partner node is not initialized!";
// Takes, in this order, the method's name, the transport error cast to int and the SCSI status.
// The casts at the callers must stay, since the format reads the error with %d while the field is
// unsigned.
constexpr char kHeartbeatSendFailed[] =
    "%s: EXITing with failure, SendCustomControlScsiCommand(HA_CHANNEL_TYPE_HEARTBEAT) failed, "
    "error code %d, scsi status = %u!";
constexpr char kSyncSendFailed[] =
    "%s: EXITing with failure, SendCustomControlScsiCommand(HA_CHANNEL_TYPE_SYNC) failed, error "
    "code %d, scsi status = %u!";

// Reads the first four bytes of a reply with the lowest byte first, so 01 00 00 00 gives 1. The
// data must hold at least four bytes. The callers zero their buffer before sending, so a byte that
// the partner did not fill counts as 0.
uint32_t AnswerWord(const uint8_t* data) { return static_cast<uint32_t>(LittleEndian(data, 4)); }

// Packs small fields into the 64-bit parameter that travels with a command. Fields are joined by
// OR and not masked, so a value wider than its field would spill into the next one, and two fields
// must not share a byte. Bytes that no pair names stay 0.
uint64_t Bytes(std::initializer_list<std::pair<int, uint64_t>> fields) {
  // Each pair: the byte at which a field starts and its value, fields 8 bits to 32 bits wide.
  uint64_t parameter = 0;
  // The value is already 64 bits wide here, which is what lets a field start at byte 4 or later:
  // it is shifted by 32 bits or more, which a 32-bit value could not take. The byte index must
  // stay below 8 for the same reason.
  for (const auto& [at, value] : fields) parameter |= value << (8 * at);
  return parameter;
}

}  // namespace

// Makes one attempt on one channel type and gathers all that is known of it: transport error, SCSI
// status, sense, channel type and the bytes moved. It neither logs nor retries nor checks the
// partner's version; Send and the senders with an order of their own build on it.
CHAPartnerNode::Exchange CHAPartnerNode::SendOn(uint32_t type, uint8_t code, uint16_t version,
                                                uint64_t parameter, uint8_t* buffer,
                                                uint32_t length, bool to_partner) {
  Exchange exchange;
  // The field goes in as the buffer's size and comes back as the number of bytes moved, so it has
  // to be set before the call.
  exchange.moved = length;
  exchange.type = type;
  exchange.transport = SendCustomControlScsiCommand(type, code, version, parameter, buffer,
                                                    buffer != nullptr ? &exchange.moved : nullptr,
                                                    to_partner, &exchange.status, exchange.sense);
  // Without a buffer the transport got no pointer to write a length through, so the field still
  // holds the value set above and is cleared.
  if (buffer == nullptr) exchange.moved = 0;
  // A partner may never claim to have moved more than the buffer holds.
  if (exchange.moved > length) exchange.moved = length;
  return exchange;
}

// Turns a command's channel order into one or two attempts with identical arguments. The exchange
// returned is that of the last attempt made, so after a fallback the first attempt's error is
// gone. `name` serves only the resend line and may be null, as it is for callers that log for
// themselves.
CHAPartnerNode::Exchange CHAPartnerNode::Send(PartnerChannelOrder order, uint8_t code,
                                              uint16_t version, uint64_t parameter,
                                              uint8_t* buffer, uint32_t length, bool to_partner,
                                              const char* name) {
  // Both attempts go through this one call, so a resend cannot differ from the first send in
  // anything but the channel type.
  const auto once = [&](uint32_t type) {
    return SendOn(type, code, version, parameter, buffer, length, to_partner);
  };
  switch (order) {
    case PartnerChannelOrder::kSync:
      return once(HA_CHANNEL_TYPE_SYNC);
    case PartnerChannelOrder::kSyncThenHeartbeat: {
      const Exchange first = once(HA_CHANNEL_TYPE_SYNC);
      if (first.Delivered()) return first;
      // The line is written only for the commands that LogsResendThroughHeartbeat names; for the
      // others the resend happens without a word.
      if (name != nullptr && LogsResendThroughHeartbeat(code)) {
        LogAlways("%s: Send through sync channel was failed, will try to resend through "
                  "heartbeat channel...",
                  name);
      }
      return once(HA_CHANNEL_TYPE_HEARTBEAT);
    }
    // Here only a transport error leads to the second channel. A partner that answered with
    // another status than GOOD did get the command, so the refusal is returned and the command is
    // not delivered twice. kSyncThenHeartbeat, in contrast, resends after a refusal too.
    case PartnerChannelOrder::kSyncThenHeartbeatOnTransportError: {
      const Exchange first = once(HA_CHANNEL_TYPE_SYNC);
      return first.transport == os::kErrorSuccess ? first : once(HA_CHANNEL_TYPE_HEARTBEAT);
    }
    // Mirror image of kSyncThenHeartbeat: any attempt that was not delivered, refusals included,
    // is followed by one on the synchronisation channels.
    case PartnerChannelOrder::kHeartbeatThenSync: {
      const Exchange first = once(HA_CHANNEL_TYPE_HEARTBEAT);
      return first.Delivered() ? first : once(HA_CHANNEL_TYPE_SYNC);
    }
    case PartnerChannelOrder::kHeartbeatThenSyncOnTransportError: {
      const Exchange first = once(HA_CHANNEL_TYPE_HEARTBEAT);
      return first.transport == os::kErrorSuccess ? first : once(HA_CHANNEL_TYPE_SYNC);
    }
    // Chooses by the connections that exist before anything is sent, and then sends once. If that
    // single attempt fails, the other channel type is not tried, even where it has a connection.
    case PartnerChannelOrder::kHeartbeatOrSync:
      if (heartbeat_manager_.IsExistValidConnectionToPartner(false)) {
        return once(HA_CHANNEL_TYPE_HEARTBEAT);
      }
      if (sync_manager_.IsExistValidConnectionToPartner(false)) return once(HA_CHANNEL_TYPE_SYNC);
      // With no connection of either type nothing is sent. The transport error has to be set by
      // hand, so that the caller maps this as a failure and does not take it for a delivered
      // command.
      Exchange none;
      none.transport = os::kErrorNotConnected;
      return none;
  }
  // Each enumerator handled above returns from its case, so this is reached only with a value
  // outside them.
  return Exchange{};
}

// Decides whether the partner's version allows the command. `partner_version` is written before
// the decision, so the caller has it after a refusal as well. The result is kErrorSuccess,
// kErrorUnknownFeature for replication statistics, or kErrorUnsupportedType for the other refused
// commands.
uint32_t CHAPartnerNode::PassVersionGate(const char* name, uint8_t code,
                                         uint32_t* partner_version) {
  uint32_t version = GetPartnerNodeVersion();
  // The version is asked for only when it is unknown and the command depends on it. MayAsk()
  // stands last so that it is consulted only when a question would really follow. If it says no,
  // the version stays unknown and the check below decides with that value.
  if (version == kPartnerVersionUnknown && HasVersionGate(code) && version_asking_.MayAsk()) {
    version = UpdatePartnerNodeVersion();
  }
  *partner_version = version;
  if (!IsRefusedByPartnerVersion(code, version)) return os::kErrorSuccess;
  // This return comes before NoteRefusal, so refused statistics requests are neither logged nor
  // added to the count that the next refusal line reports.
  if (code == COMMAND_HA_GET_REPLICATION_STATS) return os::kErrorUnknownFeature;  // silently
  // A line when the version or the requests' outcome changed; the refusals between are counted.
  if (uint64_t left_out = 0; !version_asking_.NoteRefusal(version, &left_out)) {
  } else if (left_out == 0) {
    LogAlways("%s: EXITing with failure, partner node version 0x%X is not supported or invalid. "
              "Nothing will be sent!",
              name, version);
  } else {
    LogAlways("%s: EXITing with failure, partner node version 0x%X is not supported or invalid. "
              "Nothing will be sent! (%" PRIu64 " more commands were refused alike since the last "
              "line.)",
              name, version, left_out);
  }
  return os::kErrorUnsupportedType;
}

// The two checks that come before a command: the node is initialized, then the version gate.
// Command runs it by itself. A sender calls it directly when it needs the partner's version to
// build its parameter or record, or when it sends without Command. The order matters, because the
// gate may put a question to the partner, which needs an initialized node.
uint32_t CHAPartnerNode::Admit(const char* name, uint8_t code, uint32_t* partner_version) {
  if (!IsInitialized()) {
    LogAlways(kNotInitialized, name);
    return os::kErrorAppInitFailure;
  }
  return PassVersionGate(name, code, partner_version);
}

// The common path of most senders: admission, the command version for this partner, sending by the
// command's channel order, mapping of transport error, status and sense to one error code, and the
// failure log. With `to_partner` true the buffer holds data for the partner; with false the
// partner's reply lands in it. It must stay valid only during the call.
uint32_t CHAPartnerNode::Command(const char* name, uint8_t code, uint64_t parameter,
                                 uint8_t* buffer, uint32_t length, bool to_partner,
                                 uint32_t* moved) {
  uint32_t partner_version = 0;
  if (const uint32_t refused = Admit(name, code, &partner_version); refused != os::kErrorSuccess) {
    return refused;
  }
  // The version that goes out is derived from the partner's version, so an older partner is sent
  // the form of the command it knows. A sender that builds a versioned record uses the same
  // function with the same code, which keeps the record's layout in agreement with this number.
  const uint16_t version = CommandVersionFor(code, partner_version);
  const Exchange exchange =
      Send(ChannelOrderOf(code), code, version, parameter, buffer, length, to_partner, name);
  const uint32_t result = Outcome(
      name, code, exchange,
      MapPartnerFailure(FailurePatternOf(code), exchange.transport, exchange.status, exchange.sense));
  // On failure `moved` keeps what the caller put there. Callers that read it therefore start it at
  // 0.
  if (result == os::kErrorSuccess && moved != nullptr) *moved = exchange.moved;
  return result;
}

// Hands `result` back unchanged, so that a sender can end with it. Both outcomes are reported to
// failure_lines_, under the command's name and code; a sender that returned early on success would
// leave it believing that the command still fails.
uint32_t CHAPartnerNode::Outcome(const char* name, uint8_t code, const Exchange& exchange,
                                 uint32_t result) {
  if (result != os::kErrorSuccess) {
    failure_lines_.Failed(name, code, exchange.transport, exchange.status);
  } else {
    failure_lines_.Succeeded(name, code);
  }
  return result;
}

// Routes one command to the channel manager of the given type. `length` is in and out: the
// buffer's size before, the bytes moved after. `status` and `sense` may be null when the caller
// has no use for them.
uint32_t CHAPartnerNode::SendCustomControlScsiCommand(uint32_t channel_type, uint8_t code,
                                                      uint16_t version, uint64_t parameter,
                                                      uint8_t* buffer, uint32_t* length,
                                                      bool to_partner, uint8_t* status,
                                                      uint8_t* sense) {
  static const char kName[] = "CHAPartnerNode::SendCustomControlScsiCommand";
  if (!IsInitialized()) {
    LogAlways(kNotInitialized, kName);
    return os::kErrorAppInitFailure;
  }
  // This check must precede the choice of the manager below, which takes every type other than
  // HA_CHANNEL_TYPE_SYNC for the heartbeat one.
  if (channel_type != HA_CHANNEL_TYPE_SYNC && channel_type != HA_CHANNEL_TYPE_HEARTBEAT) {
    LogAlways("%s: EXITing with failure(failed), unknown or unsupported channel type (%d)!", kName,
              static_cast<int>(channel_type));
    return os::kErrorInvalidParameter;
  }
  // Stand in for outputs that the caller left out, so that the manager gets somewhere to write in
  // either case. A caller's own sense buffer should be as large as this one, as the manager cannot
  // tell them apart.
  uint8_t own_status = 0;
  uint8_t own_sense[18] = {};
  CHAPartnerISCSIChannelManager& manager =
      channel_type == HA_CHANNEL_TYPE_SYNC ? sync_manager_ : heartbeat_manager_;
  return manager.SendCustomControlScsiCommand(code, version, parameter, buffer, length, to_partner,
                                              status != nullptr ? status : &own_status,
                                              sense != nullptr ? sense : own_sense);
}

// Queues a SCSI command on the synchronisation channels; there is no way round through the
// heartbeat ones and no version gate. The request belongs to the caller and has to stay in place
// until its completion has run. A result other than 0 means that it was not taken, and SendWaited
// then expects no completion.
uint32_t CHAPartnerNode::SendAsyncScsiCommand(PartnerAsyncScsiRequest* request) {
  static const char kName[] = "CHAPartnerNode::SendAsyncScsiCommand";
  if (!IsInitialized()) {
    LogAlways(kNotInitialized, kName);
    return os::kErrorAppInitFailure;
  }
  if (request == nullptr) {
    LogAlways("%s: EXITing with failure(failed), invalid parameter passed!", kName);
    return os::kErrorInvalidParameter;
  }
  return sync_manager_.SendAsyncScsiCommand(request);
}

// Waits for a command that sends data out, or for one without data: an empty span selects kNoData,
// so commands such as a flush can use the same call. The result is that of SendWaited.
uint32_t CHAPartnerNode::SendWaitedScsiCommand(std::span<const uint8_t> cdb,
                                               std::span<const uint8_t> data_out,
                                               uint32_t timeout_seconds) {
  // The transport only reads what goes out.
  return SendWaited(cdb, const_cast<uint8_t*>(data_out.data()), static_cast<uint32_t>(data_out.size()),
                    data_out.empty() ? initiator::kNoData : initiator::kDataOut, timeout_seconds);
}

// The counterpart for commands that bring data in. `data_in` is written by the transport while the
// call waits, and an empty span makes it a command without data.
uint32_t CHAPartnerNode::ReceiveWaitedScsiCommand(std::span<const uint8_t> cdb, std::span<uint8_t> data_in,
                                                  uint32_t timeout_seconds) {
  return SendWaited(cdb, data_in.data(), static_cast<uint32_t>(data_in.size()),
                    data_in.empty() ? initiator::kNoData : initiator::kDataIn, timeout_seconds);
}

// Makes the asynchronous send synchronous: it fills a request on its own stack, submits it and
// sleeps until the completion sets `done`. The wait itself has no limit; `timeout_seconds` is
// handed to the transport, whose completion is what ends the wait. It must not be called from the
// thread that has to run that completion.
uint32_t CHAPartnerNode::SendWaited(std::span<const uint8_t> cdb, void* buffer, uint32_t length,
                                    uint8_t direction, uint32_t timeout_seconds) {
  // Request and wake-up state lie together so that the completion reaches both through one context
  // pointer. They live in this stack frame, hence the function may not return between a successful
  // submit and the completion.
  struct Waited {
    PartnerAsyncScsiRequest request;
    std::mutex lock;
    std::condition_variable landed;
    bool done = false;
  } waited;
  initiator::ScsiPassThroughRequest& scsi = waited.request.scsi;
  scsi.CdbLength = static_cast<uint8_t>(cdb.size());
  // Copies as many bytes as the span holds, so a caller must not pass a command block longer than
  // the request's Cdb array.
  std::memcpy(scsi.Cdb, cdb.data(), cdb.size());
  scsi.DataIn = direction;
  scsi.DataTransferLength = length;
  // A command without data gets a null pointer even if the span still pointed somewhere, so
  // length, direction and buffer agree.
  scsi.DataBuffer = length == 0 ? nullptr : buffer;
  scsi.TimeOutValue = timeout_seconds;
  waited.request.context = &waited;
  waited.request.completion = [](void* context) {
    auto* self = static_cast<Waited*>(context);
    // The lock is held during the notification too. The waiter can return from its wait only once
    // it has the lock again, so it cannot destroy the condition variable while notify_all() is
    // still using it.
    std::lock_guard<std::mutex> hold(self->lock);
    self->done = true;
    self->landed.notify_all();
  };
  // A request that was not accepted gets no completion, so waiting for one here would block for
  // ever.
  if (const uint32_t refused = SendAsyncScsiCommand(&waited.request); refused != 0) return refused;
  std::unique_lock<std::mutex> hold(waited.lock);
  // The completion may run before this thread gets here. The predicate is checked before sleeping,
  // so a notification that came early is not lost, and a spurious wake-up goes back to sleep.
  waited.landed.wait(hold, [&] { return waited.done; });
  // The system error is looked at first: if the request itself failed, there may be no SCSI status
  // worth reading. After that any status other than GOOD becomes kErrorIoDevice, and the sense
  // data is not passed on.
  if (waited.request.system_error != 0) return waited.request.system_error;
  return scsi.ScsiStatus == ssc::kScsiGood ? os::kErrorSuccess : os::kErrorIoDevice;
}

// Asks the partner's device for its size with READ CAPACITY(16). Example: a last block of 0x1FFFFF
// with a block size of 512 gives 0x200000 blocks, which is 1 GiB. Both outputs are written without
// a null check and only after the command succeeded.
uint32_t CHAPartnerNode::ReadDeviceCapacity(uint64_t* blocks, uint32_t* block_size,
                                            uint32_t timeout_seconds) {
  constexpr uint8_t kServiceActionIn16 = 0x9E;
  constexpr uint8_t kReadCapacity16 = 0x10;
  constexpr uint8_t kAnswerBytes = 32;
  // The allocation length takes bytes 10 to 13 with the highest byte first, so a length of 32 fits
  // into byte 13 alone. The two bytes not listed are zero.
  const uint8_t cdb[16] = {kServiceActionIn16, kReadCapacity16, 0, 0, 0, 0, 0, 0,
                           0, 0, 0, 0, 0, kAnswerBytes};
  uint8_t answer[kAnswerBytes] = {};
  if (const uint32_t failed = ReceiveWaitedScsiCommand(cdb, answer, timeout_seconds)) return failed;
  uint64_t last = 0;
  // SCSI puts the highest byte first, in contrast to the replies of the partner control commands,
  // which AnswerWord reads lowest byte first. The device reports the address of its last block,
  // not a count, hence the 1 added next.
  for (int i = 0; i < 8; ++i) last = last << 8 | answer[i];
  *blocks = last + 1;
  *block_size = uint32_t{answer[8]} << 24 | uint32_t{answer[9]} << 16 | uint32_t{answer[10]} << 8 | answer[11];
  return os::kErrorSuccess;
}

// Passes a write straight to the synchronisation channels. There is no version gate, no second
// channel and no failure line; the caller judges the returned error together with the status and
// sense it passed in.
uint32_t CHAPartnerNode::SendSyncCustomWriteScsiCommand(const uint64_t* first_sector,
                                                        uint32_t sectors, void* buffer,
                                                        uint32_t buffer_size, uint32_t write_type,
                                                        uint8_t* status, uint8_t* sense,
                                                        uint32_t stamp) {
  if (!IsInitialized()) {
    LogAlways(kNotInitialized, "CHAPartnerNode::SendSyncCustomWriteScsiCommand");
    return os::kErrorAppInitFailure;
  }
  return sync_manager_.SendSyncCustomWriteScsiCommand(first_sector, sectors, buffer, buffer_size,
                                                      write_type, status, sense, stamp);
}

// ---------------------------------------------------------------------------------------------
// Commands without a reply.

uint32_t CHAPartnerNode::SendResRegUnregSessionCommand(bool register_session,
                                                       const std::string& target_name,
                                                       uint16_t session_id,
                                                       const std::string& initiator_isid) {
  // Registering and unregistering use the same record; only the command code chosen below tells
  // them apart.
  std::vector<uint8_t> record = EncodeSessionRecord(target_name, session_id, initiator_isid);
  return Command("CHAPartnerNode::SendResRegUnregSessionCommand",
                 register_session ? COMMAND_HA_RESERVATION_REGISTER_SESSION
                                  : COMMAND_HA_RESERVATION_UNREGISTER_SESSION,
                 0, record.data(), uint32_t(record.size()), true);
}

uint32_t CHAPartnerNode::SendReservationRequestCommand(const char* target_name,
                                                       uint32_t session_id,
                                                       const char* initiator_isid,
                                                       const ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHAPartnerNode::SendReservationRequestCommand";
  std::vector<uint8_t> record;
  // The record is built before the partner is considered, so a request that cannot be encoded
  // returns the builder's error and nothing goes out.
  if (const uint32_t built = CreateReservationRequestDataBuffer_CMD_V1(
          target_name, session_id, initiator_isid, command, &record);
      built != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, CreateReservationRequestDataBuffer_CMD_V1() failed, error "
              "code %d!",
              kName, static_cast<int>(built));
    return built;
  }
  return Command(kName, COMMAND_HA_RESERVATION_REQUEST, 0, record.data(), uint32_t(record.size()),
                 true);
}

// Tells the partner that this node is leaving and reports how it took it. kErrorSuccess: the
// partner accepted. kErrorFunctionFailed: it was not reached on either channel type. kLeaveRefused
// or kLeaveRefusedCountedOut: it was reached and said no. Callers have to keep these apart,
// because a partner that refused goes on running. Each failure writes a line, as this sender does
// not use Outcome.
uint32_t CHAPartnerNode::SendHeartbeatPingShutdownCommand(uint8_t shutdown_reason,
                                                          bool make_not_restorable) {
  static const char kName[] = "CHAPartnerNode::SendHeartbeatPingShutdownCommand";
  uint32_t partner_version = 0;
  if (const uint32_t refused = Admit(kName, COMMAND_HA_HB_PING_SHUTDOWN, &partner_version); refused != os::kErrorSuccess) {
    return refused;
  }
  const uint16_t version = CommandVersionFor(COMMAND_HA_HB_PING_SHUTDOWN, partner_version);
  // The parameter grows with the command version: version 1 carries nothing, version 2 the flag in
  // byte 0, later ones also the reason in byte 1. With the flag set and reason 3, version 2 sends
  // 0x01 and version 3 sends 0x0301.
  const uint64_t parameter = version == 1   ? 0
                             : version == 2 ? Bytes({{0, make_not_restorable ? 1u : 0u}})
                                            : Bytes({{0, make_not_restorable ? 1u : 0u},
                                                     {1, shutdown_reason}});
  // Only a transport error sends the request on through the synchronisation channels. An
  // answer that is not GOOD reached the partner but was refused: the partner goes on, and a
  // caller that took it for stopped would let it serve blocks it never got.
  const Exchange exchange = Send(PartnerChannelOrder::kHeartbeatThenSyncOnTransportError,
                                 COMMAND_HA_HB_PING_SHUTDOWN, version, parameter, nullptr, 0, true);
  if (exchange.transport == os::kErrorSuccess && exchange.status == kScsiStatusGood) {
    return os::kErrorSuccess;
  }
  LogAlways("%s: EXITing with failure, SendCustomControlScsiCommand() through sync/heartbeat "
            "failed, error code 0x%x, scsi status 0x%x!",
            kName, exchange.transport, exchange.status);
  // Without an answer from the partner there is no sense to interpret, so this case has to be
  // settled before the sense bytes are read.
  if (exchange.transport != os::kErrorSuccess) return os::kErrorFunctionFailed;
  // In fixed-format sense data the low four bits of byte 2 are the sense key and byte 12 is the
  // additional sense code. The mask removes the flag bits above the key. Both must match; any
  // other refusal is reported as a plain kLeaveRefused.
  const bool counted_out = (exchange.sense[2] & 0x0F) == ssc::kSenseNoSense &&
                           exchange.sense[12] == kAscAskerCountedOut;
  return counted_out ? kLeaveRefusedCountedOut : kLeaveRefused;
}

// Tries the heartbeat channels first and the synchronisation channels second. It calls SendOn
// twice rather than Send, which gives each failed attempt a line with its own error and status;
// Send would return only the last one. The error returned is that of the second attempt.
uint32_t CHAPartnerNode::SendShutdownNotifyCommand() {
  static const char kName[] = "CHAPartnerNode::SendShutdownNotifyCommand";
  uint32_t partner_version = 0;
  if (const uint32_t refused = Admit(kName, COMMAND_HA_CURRENT_NODE_SHUTDOWN_NOTIFY, &partner_version);
      refused != os::kErrorSuccess) {
    return refused;
  }
  const uint16_t version = CommandVersionFor(COMMAND_HA_CURRENT_NODE_SHUTDOWN_NOTIFY, partner_version);
  Exchange exchange = SendOn(HA_CHANNEL_TYPE_HEARTBEAT, COMMAND_HA_CURRENT_NODE_SHUTDOWN_NOTIFY,
                             version, 0, nullptr, 0, true);
  if (exchange.Delivered()) return os::kErrorSuccess;
  LogAlways(kHeartbeatSendFailed, kName, static_cast<int>(exchange.transport), exchange.status);
  exchange = SendOn(HA_CHANNEL_TYPE_SYNC, COMMAND_HA_CURRENT_NODE_SHUTDOWN_NOTIFY, version, 0,
                    nullptr, 0, true);
  if (exchange.Delivered()) return os::kErrorSuccess;
  LogAlways(kSyncSendFailed, kName, static_cast<int>(exchange.transport), exchange.status);
  return MapPartnerFailure(FailurePatternOf(COMMAND_HA_CURRENT_NODE_SHUTDOWN_NOTIFY),
                           exchange.transport, exchange.status, exchange.sense);
}

uint32_t CHAPartnerNode::SendRestoreNotifyCommand() {
  return Command("CHAPartnerNode::SendRestoreNotifyCommand", COMMAND_HA_CURRENT_NODE_RESTORE_NOTIFY,
                 0, nullptr, 0, true);
}

// Example: type 5 with the continue flag and snapshot 0x20 gives the parameter 0x2000000105: the
// type in byte 0, the flag in byte 1, the snapshot id from byte 4. For every other type the id is
// sent as 0, whatever the caller passed.
uint32_t CHAPartnerNode::SendSynchronizationRequestCommand(uint8_t sync_type, uint32_t snapshot_id,
                                                           bool continue_flag) {
  constexpr uint8_t kFastSnapshot = 5;
  return Command("CHAPartnerNode::SendSynchronizationRequestCommand",
                 COMMAND_HA_SYNCHRONIZATION_REQUEST,
                 Bytes({{0, sync_type},
                        {1, continue_flag ? 1u : 0u},
                        {4, sync_type == kFastSnapshot ? snapshot_id : 0u}}),
                 nullptr, 0, true);
}

// The flag is widened with its sign, so 1 is sent as 1 and -1 as 64 set bits. A direct cast
// through an unsigned 32-bit type would lose the upper half of a negative value.
uint32_t CHAPartnerNode::SendPreStartSynchronizationNotifyCommand(int32_t continue_flag) {
  return Command("CHAPartnerNode::SendPreStartSynchronizationNotifyCommand",
                 COMMAND_HA_SYNCHRONIZATION_PRE_START_NOTIFY,
                 static_cast<uint64_t>(static_cast<int64_t>(continue_flag)), nullptr, 0, true);
}

uint32_t CHAPartnerNode::SendClearCommand(uint64_t first_sector, uint32_t sectors) {
  std::vector<uint8_t> record = EncodeRegionRecord(first_sector, sectors);
  return Command("CHAPartnerNode::SendClearCommand", COMMAND_HA_CLEAR, 0, record.data(),
                 uint32_t(record.size()), true);
}

// Reports this node's synchronisation state to the partner. The record's layout depends on the
// command version, so the partner's version is fetched here before encoding, and Command then runs
// the same admission again for the sending.
uint32_t CHAPartnerNode::SendSynchronizationStatusAndProgressNotifyCommand(
    const SyncStatusRecord& status) {
  static const char kName[] = "CHAPartnerNode::SendSynchronizationStatusAndProgressNotifyCommand";
  uint32_t partner_version = 0;
  if (const uint32_t refused = Admit(kName, COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_NOTIFY, &partner_version); refused != os::kErrorSuccess) {
    return refused;
  }
  std::vector<uint8_t> record = EncodeSyncStatusRecord(
      CommandVersionFor(COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_NOTIFY, partner_version),
      status);
  return Command(kName, COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_NOTIFY, 0, record.data(),
                 uint32_t(record.size()), true);
}

uint32_t CHAPartnerNode::SendSynchronizationDelayChangedNotifyCommand(uint32_t delay) {
  return Command("CHAPartnerNode::SendSynchronizationDelayChangedNotifyCommand",
                 COMMAND_HA_SYNCHRONIZATION_DELAY_CHANGED_NOTIFY, delay, nullptr, 0, true);
}

uint32_t CHAPartnerNode::SendAbandonedNotifyCommand() {
  return Command("CHAPartnerNode::SendAbandonedNotifyCommand", COMMAND_HA_ABANDONED_NOTIFY, 0,
                 nullptr, 0, true);
}

// Best effort: the result of the notification is logged and dropped, so the caller goes on in the
// same way whether or not the partner heard it.
void CHAPartnerNode::AbandonPartner() {
  static const char kName[] = "CHAPartnerNode::AbandonPartner";
  FunctionTracer trace(kName);
  if (SendAbandonedNotifyCommand() != os::kErrorSuccess) {
    LogAlways("%s: Unable to notify partner about switch command.", kName);
  } else {
    LogDetail("%s: Partner was successfuly notified.", kName);
  }
}

// The task id fills the whole parameter. The return value covers the sending only; how the task
// itself ended has to be asked for by the same id, as WaitAsyncTask does.
uint32_t CHAPartnerNode::SendAsyncKestrinMountCommand(uint64_t task_id) {
  return Command("CHAPartnerNode::SendAsyncKestrinMountCommand", COMMAND_HA_KESTRIN_MOUNT, task_id,
                 nullptr, 0, true);
}

// Sends the name of the partner that missed a write together with the range of sectors, so the
// receiver can tell which node lacks which blocks.
uint32_t CHAPartnerNode::SendPartnerRemoteWriteFailedNotifyCommand(
    const std::string& failed_partner, uint64_t first_sector, uint32_t sectors) {
  std::vector<uint8_t> record = EncodeFailedWriteRecord(failed_partner, first_sector, sectors);
  return Command("CHAPartnerNode::SendPartnerRemoteWriteFailedNotifyCommand",
                 COMMAND_HA_REMOTE_WRITE_TO_PARTNER_FAILED_NOTIFY, 0, record.data(),
                 uint32_t(record.size()), true);
}

uint32_t CHAPartnerNode::SendPartnerSyncBitmapUpdateCommand(uint64_t first_sector,
                                                            uint32_t sectors, bool mark) {
  // The partners know this node by the owner's target name, so that name says whose bitmap is
  // meant. Without an owner the name is sent empty.
  std::vector<uint8_t> record = EncodeBitmapUpdateRecord(
      parent_ != nullptr ? parent_->TargetName() : std::string(), first_sector, sectors, mark);
  return Command("CHAPartnerNode::SendPartnerSyncBitmapUpdateCommand",
                 COMMAND_HA_PARTNER_SYNC_BITMAP_UPDATE, 0, record.data(), uint32_t(record.size()),
                 true);
}

// Checks everything that can fail on this side before it sends: the description, the node, the
// flattened record, a connection, the version gate, and finally whether the partner's command
// version can express this description. A refusal at any of these steps leaves the partner
// untouched.
uint32_t CHAPartnerNode::SendAddPartner(const Lv_Partner_Info* description) {
  static const char kName[] = "CHAPartnerNode::SendAddPartner";
  FunctionTracer trace(kName);
  if (description == nullptr) {
    LogAlways("%s: Invalid parameter passed.", kName);
    return os::kErrorInvalidParameter;
  }
  if (!IsInitialized()) {
    LogAlways(kNotInitialized, kName);
    return os::kErrorAppInitFailure;
  }
  PartnerDescriptionRecord record;  // wiped when it goes: it holds the CHAP secrets
  if (const uint32_t flattened = description->Context(&record); flattened != os::kErrorSuccess) {
    return flattened;
  }
  // One connection of either type is enough. Testing it before the version gate gives the caller
  // kErrorConnectionInvalid, where the gate might first try to ask an unreachable partner for its
  // version.
  if (!IsExistValidConnection(HA_CHANNEL_TYPE_SYNC) &&
      !IsExistValidConnection(HA_CHANNEL_TYPE_HEARTBEAT)) {
    LogAlways("%s: Unable to execute \"Add PArtner\" request. There is no valid connection to the "
              "partner %s!",
              kName, name_);
    return os::kErrorConnectionInvalid;
  }
  uint32_t partner_version = 0;
  if (const uint32_t gate = PassVersionGate(kName, COMMAND_HA_ADD_PARTNER_REQUEST, &partner_version);
      gate != os::kErrorSuccess) {
    return gate;
  }
  const uint16_t version = CommandVersionFor(COMMAND_HA_ADD_PARTNER_REQUEST, partner_version);
  // Version 1 can describe only a synchronous node (type 1) without flags. Anything else is
  // refused here, since the partner would otherwise add a node of another kind than the one asked
  // for.
  if (version == 1 && (description->node_type != 1 || description->node_flags != 0)) {
    LogAlways("%s: EXITing with failure, partner node (0x%x) is not able to add this kind of node. "
              "Nothing will be sent!",
              kName, partner_version);
    return os::kErrorUnknownFeature;
  }
  // Version 2 has no place for scheduled tasks, so a description with tasks is refused instead of
  // being sent without them.
  if (version == 2 && !description->tasks.empty()) {
    LogAlways("%s: EXITing with failure, partner node (0x%x) is not able to process any scheduled "
              "tasks. Nothing will be sent!",
              kName, partner_version);
    return os::kErrorUnknownFeature;
  }
  // The record is flattened once for all versions, and the partner gets only as many of its
  // leading bytes as its version defines.
  const Exchange exchange = Send(ChannelOrderOf(COMMAND_HA_ADD_PARTNER_REQUEST),
                                 COMMAND_HA_ADD_PARTNER_REQUEST, version, 0, record.bytes,
                                 uint32_t(DescriptionRecordSize(version)), true);
  return Outcome(kName, COMMAND_HA_ADD_PARTNER_REQUEST, exchange,
                 MapPartnerFailure(PartnerFailurePattern::kA, exchange.transport, exchange.status,
                                   nullptr));
}

// Asks the partner to drop the named nodes from its own list. As in SendAddPartner, a missing
// connection is reported as such before the version gate is reached, which Command passes later.
uint32_t CHAPartnerNode::SendRemovePartner(const std::string& names) {
  static const char kName[] = "CHAPartnerNode::SendRemovePartner";
  if (!IsInitialized()) {
    LogAlways(kNotInitialized, kName);
    return os::kErrorAppInitFailure;
  }
  if (!IsExistValidConnection(HA_CHANNEL_TYPE_SYNC) &&
      !IsExistValidConnection(HA_CHANNEL_TYPE_HEARTBEAT)) {
    LogAlways("%s: Unable to execute switch request. There is no valid connection to the partner "
              "%s!",
              kName, name_);
    return os::kErrorConnectionInvalid;
  }
  // The names go out as one text with a closing zero, which the length includes: a text of 10
  // characters is sent as 11 bytes, and an empty one as a single zero.
  std::vector<uint8_t> text(names.begin(), names.end());
  text.push_back(0);
  return Command(kName, COMMAND_HA_REMOVE_PARTNER, 0, text.data(), uint32_t(text.size()), true);
}

// Adds only the log lines to SendAddPartner; the error is passed on as it came, so callers can
// still tell a refused version from a lost connection.
uint32_t CHAPartnerNode::AddPartner(const Lv_Partner_Info* description) {
  static const char kName[] = "CHAPartnerNode::AddPartner";
  const uint32_t result = SendAddPartner(description);
  if (result != os::kErrorSuccess) {
    LogAlways("%s: AddPartner request failed with error %d.", kName, static_cast<int>(result));
  } else {
    LogInfo("%s: Partner node %s has successfuly processed AddPartner request.", kName, name_);
  }
  return result;
}

uint32_t CHAPartnerNode::RemovePartner(const std::string& names) {
  static const char kName[] = "CHAPartnerNode::RemovePartner";
  const uint32_t result = SendRemovePartner(names);
  if (result != os::kErrorSuccess) {
    LogAlways("%s: RemovePartner request failed with error %d.", kName, static_cast<int>(result));
  } else {
    LogInfo("%s: Partner node %s has been successfuly removed at the %s partner side.", kName,
            names.c_str(), name_);
  }
  return result;
}

// The text goes out without a closing zero, unlike the names in SendRemovePartner. The receiver
// learns its end from the transfer length alone.
uint32_t CHAPartnerNode::SendPartnerChapSettings(const std::string& sealed) {
  std::vector<uint8_t> text(sealed.begin(), sealed.end());
  return Command("CHAPartnerNode::SendPartnerChapSettings", COMMAND_HA_PARTNER_CHAP_SETTINGS, 0, text.data(),
                 uint32_t(text.size()), true);
}

uint32_t CHAPartnerNode::SendPartnerRestoreCommand() {
  return Command("CHAPartnerNode::SendPartnerRestoreCommand", COMMAND_HA_PARTNER_RESTORE, 0,
                 nullptr, 0, true);
}

// The record's layout depends on the command version, hence the admission here before the
// encoding. The block identifies the locked range to the partner along with its first sector and
// length.
uint32_t CHAPartnerNode::SendCAWControlCommand(uint32_t command_id, const LockedBlockGuid& block,
                                               uint64_t first_sector, uint32_t sectors) {
  static const char kName[] = "CHAPartnerNode::SendCAWControlCommand";
  uint32_t partner_version = 0;
  if (const uint32_t refused = Admit(kName, COMMAND_HA_DIST_CAW_CONTROL, &partner_version); refused != os::kErrorSuccess) {
    return refused;
  }
  std::vector<uint8_t> record =
      EncodeCawRecord(CommandVersionFor(COMMAND_HA_DIST_CAW_CONTROL, partner_version), command_id,
                      block, first_sector, sectors);
  return Command(kName, COMMAND_HA_DIST_CAW_CONTROL, 0, record.data(), uint32_t(record.size()),
                 true);
}

// The priority sits in byte 0 and the switch in byte 1: priority 2 switched on gives 0x0102,
// switched off 0x0002.
uint32_t CHAPartnerNode::SendRetransmissionClientTrafficOnOffForPartnerCommand(
    uint8_t partner_priority, bool enable) {
  return Command("CHAPartnerNode::SendRetransmissionClientTrafficOnOffForPartnerCommand",
                 COMMAND_HA_RETRANSMISSION_CLIENT_TRAFFIC_ON_OFF_FOR_PARTNER,
                 Bytes({{0, partner_priority}, {1, enable ? 1u : 0u}}), nullptr, 0, true);
}

// Blocks or releases the client traffic on the partner. The two directions differ in how hard they
// try, so the method sends by itself and not through Command. The command version is fixed at 1;
// the gate is still passed, so that a partner without the command is not bothered.
uint32_t CHAPartnerNode::SendControlClientTrafficCommand(bool block) {
  static const char kName[] = "CHAPartnerNode::SendControlClientTrafficCommand";
  uint32_t partner_version = 0;
  if (const uint32_t refused = Admit(kName, COMMAND_HA_CONTROL_CLIENT_TRAFFIC, &partner_version); refused != os::kErrorSuccess) {
    return refused;
  }
  // A block that failed on the synchronisation channels is not repeated; an unblock is.
  Exchange exchange = Send(PartnerChannelOrder::kSync, COMMAND_HA_CONTROL_CLIENT_TRAFFIC, 1,
                           block ? 1 : 0, nullptr, 0, true);
  // Both a transport error and a refusal lead to the second attempt. Only an unblock gets here,
  // which is why the parameter of the resend is a plain 0.
  if (!block && (exchange.transport != os::kErrorSuccess || exchange.status != kScsiStatusGood)) {
    exchange = SendOn(HA_CHANNEL_TYPE_HEARTBEAT, COMMAND_HA_CONTROL_CLIENT_TRAFFIC, 1, 0, nullptr,
                      0, true);
  }
  // Judges the last exchange made: the only one for a block, the heartbeat one for an unblock that
  // had to be repeated.
  return Outcome(kName, COMMAND_HA_CONTROL_CLIENT_TRAFFIC, exchange,
                 MapPartnerFailure(PartnerFailurePattern::kB, exchange.transport, exchange.status,
                                   nullptr));
}

// The two attempts are judged by different measures, so neither Send nor Command fits: on the
// synchronisation channels arrival is enough, while on the heartbeat channels the status counts
// too.
uint32_t CHAPartnerNode::SendLastSynchronousSnapshotIdNotifyCommand(uint32_t snapshot_id) {
  static const char kName[] = "CHAPartnerNode::SendLastSynchronousSnapshotIdNotifyCommand";
  uint32_t partner_version = 0;
  if (const uint32_t refused = Admit(kName, COMMAND_HA_LAST_SYNCHRONOUS_SNAPSHOT_ID_NOTIFY, &partner_version); refused != os::kErrorSuccess) {
    return refused;
  }
  // The synchronisation attempt counts whenever it reached the partner.
  Exchange exchange = SendOn(HA_CHANNEL_TYPE_SYNC, COMMAND_HA_LAST_SYNCHRONOUS_SNAPSHOT_ID_NOTIFY,
                             1, snapshot_id, nullptr, 0, true);
  // The status is deliberately not looked at. A partner that answered has seen the id, so even a
  // refusal ends here as success and is not repeated on the heartbeat channels.
  if (exchange.transport == os::kErrorSuccess) return os::kErrorSuccess;
  exchange = SendOn(HA_CHANNEL_TYPE_HEARTBEAT, COMMAND_HA_LAST_SYNCHRONOUS_SNAPSHOT_ID_NOTIFY, 1,
                    snapshot_id, nullptr, 0, true);
  return Outcome(kName, COMMAND_HA_LAST_SYNCHRONOUS_SNAPSHOT_ID_NOTIFY, exchange,
                 MapPartnerFailure(PartnerFailurePattern::kB, exchange.transport, exchange.status,
                                   nullptr));
}

// `kept_ids` names the snapshots that survive; the partner deletes by exclusion. The task id
// travels inside the record, and success here says only that the request was delivered.
uint32_t CHAPartnerNode::SendAsyncDeleteSnapshotsWithExceptionsCommand(
    std::vector<uint32_t> kept_ids, uint64_t task_id, uint32_t type) {
  std::vector<uint8_t> record = EncodeExceptionList(task_id, type, kept_ids);
  return Command("CHAPartnerNode::SendAsyncDeleteSnapshotsWithExceptionsCommand",
                 COMMAND_HA_DELETE_SNAPSHOTS_WITH_LIST_OF_EXCEPTIONS, 0, record.data(),
                 uint32_t(record.size()), true);
}

uint32_t CHAPartnerNode::SendDeleteTargetAndDevicesCommand(uint32_t target, uint32_t devices,
                                                           uint32_t stored_data,
                                                           uint32_t service_data) {
  std::vector<uint8_t> record = EncodeDeleteTargetFlags(target, devices, stored_data, service_data);
  return Command("CHAPartnerNode::SendDeleteTargetAndDevicesCommand",
                 COMMAND_HA_DELETE_TARGET_DEVICES, 0, record.data(), uint32_t(record.size()), true);
}

// Sends one log page. Bytes 0 to 3 of the parameter hold `count`, and byte 4 is 1 when the count
// equals the length. A page of 4096 bytes with count 4096 gives 0x100001000; with count 512 it
// gives 0x200.
uint32_t CHAPartnerNode::ReplicatePage(const uint8_t* page, uint32_t length, uint32_t count) {
  // Command takes a buffer it may write to, since the same parameter serves for replies. The copy
  // keeps the caller's page constant at the price of an allocation for each call.
  std::vector<uint8_t> copy(page, page + length);
  return Command("CHAPartnerNode::ReplicatePage", COMMAND_HA_LOG_PAGE_METADATA,
                 Bytes({{0, count}, {4, count == length ? 1u : 0u}}), copy.data(), length, true);
}

// Sends one piece of a payload that the caller has split. The offset occupies bytes 0 to 3 and
// byte 4 marks the final piece, so the last piece at offset 0x10000 has the parameter 0x100010000.
// The offset must fit 32 bits.
uint32_t CHAPartnerNode::ReplicatePayload(const uint8_t* data, uint32_t length, uint32_t offset,
                                          bool last) {
  std::vector<uint8_t> copy(data, data + length);
  return Command("CHAPartnerNode::ReplicatePayload", COMMAND_HA_LOG_RECORD_PAYLOAD,
                 Bytes({{0, offset}, {4, last ? 1u : 0u}}), copy.data(), length, true);
}

uint32_t CHAPartnerNode::SendAsyncDeleteSyncSnapshotCommand(uint64_t task_id, uint32_t sync_id) {
  std::vector<uint8_t> record = EncodeSnapshotDeletion(task_id, sync_id);
  return Command("CHAPartnerNode::SendAsyncDeleteSyncSnapshotCommand",
                 COMMAND_HA_DELETE_SYNCHRONOUS_SNAPSHOT, 0, record.data(), uint32_t(record.size()),
                 true);
}

uint32_t CHAPartnerNode::SendTrackerMount(uint64_t time) {
  std::vector<uint8_t> record = EncodeMountRequest(time);
  return Command("CHAPartnerNode::SendTrackerMount", COMMAND_HA_TRACKER_MOUNT, 0, record.data(),
                 uint32_t(record.size()), true);
}

// The data is the 32-bit number 1 with its lowest byte first, the order in which AnswerWord reads
// replies.
uint32_t CHAPartnerNode::SendPartnerNotificationCommand() {
  uint8_t code[4] = {1, 0, 0, 0};
  return Command("CHAPartnerNode::SendPartnerNotificationCommand", COMMAND_HA_PARTNER_NOTIFICATION,
                 0, code, sizeof code, true);
}

uint32_t CHAPartnerNode::SendAsyncPopulateTokenInitCommand(uint64_t task_id,
                                                           const std::vector<uint8_t>& request) {
  std::vector<uint8_t> copy = request;
  return Command("CHAPartnerNode::SendAsyncPopulateTokenInitCommand", COMMAND_HA_POPULATE_TOKEN_INIT,
                 task_id, copy.data(), uint32_t(copy.size()), true);
}

// The task id takes up the whole 64-bit parameter, so the operation id has to travel as data:
// 0x01020304 goes out as 04 03 02 01.
uint32_t CHAPartnerNode::SendAsyncPopulateTokenExecCommand(uint64_t task_id, uint32_t operation_id) {
  uint8_t id[4];
  PutLittleEndian(id, operation_id, 4);
  return Command("CHAPartnerNode::SendAsyncPopulateTokenExecCommand", COMMAND_HA_POPULATE_TOKEN_EXEC,
                 task_id, id, sizeof id, true);
}

uint32_t CHAPartnerNode::SendSetFailoverConfTypeCommand(uint8_t type) {
  return Command("CHAPartnerNode::SendSetFailoverConfTypeCommand", COMMAND_HA_SET_FAILOVER_CONF_TYPE,
                 type, nullptr, 0, true);
}

// Lets the partner run a client's command. The return value says only whether the partner
// answered; whether the command worked is in `status` and `sense`, so a caller must check both. It
// goes over the synchronisation channels alone, without a resend that could execute the command a
// second time.
uint32_t CHAPartnerNode::SendForwardClientDataOutCommand(const ssc::LUMIVANE_SCSI_COMMAND* command,
                                                         uint8_t* status, uint8_t* sense,
                                                         uint64_t parameter) {
  static const char kName[] = "CHAPartnerNode::SendForwardClientDataOutCommand";
  uint32_t partner_version = 0;
  if (const uint32_t refused = Admit(kName, COMMAND_HA_FORWARD_CLIENT_SCSI, &partner_version); refused != os::kErrorSuccess) {
    return refused;
  }
  std::vector<uint8_t> record;
  // Whatever the builder reports, the caller sees kErrorFunctionFailed, and `status` and `sense`
  // are left as they were.
  if (CreateBufferToForwardClientDataOutCommand(command, &record) != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, buffer allocation failed!", kName);
    return os::kErrorFunctionFailed;
  }
  // The forwarded command's own status and sense are the caller's answer.
  const Exchange exchange = SendOn(HA_CHANNEL_TYPE_SYNC, COMMAND_HA_FORWARD_CLIENT_SCSI, 1, parameter,
                                   record.data(), uint32_t(record.size()), true);
  // Both outputs are filled before the transport error is checked, so they are written after a
  // failed send too and then mean nothing. The caller's sense buffer must hold as many bytes as
  // the exchange's.
  if (status != nullptr) *status = exchange.status;
  if (sense != nullptr) std::memcpy(sense, exchange.sense, sizeof exchange.sense);
  if (exchange.transport != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, SendCustomControlScsiCommand() failed, error code 0x%x!",
              kName, exchange.transport);
    return os::kErrorFunctionFailed;
  }
  return os::kErrorSuccess;
}

uint32_t CHAPartnerNode::SendChangeSnapshotMetadata(uint32_t sync_id) {
  std::vector<uint8_t> record = EncodeMetadataChange(sync_id);
  return Command("CHAPartnerNode::SendChangeSnapshotMetadata", COMMAND_HA_CHANGE_SNAPSHOT_METADATA,
                 0, record.data(), uint32_t(record.size()), true);
}

uint32_t CHAPartnerNode::SendSynchronizationTafficShareChangedNotifyCommand(uint32_t percent) {
  return Command("CHAPartnerNode::SendSynchronizationTafficShareChangedNotifyCommand",
                 COMMAND_HA_SYNCHRONIZATION_TRAFFIC_SHARE_CHANGED_NOTIFY, percent, nullptr, 0, true);
}

// ---------------------------------------------------------------------------------------------
// Commands with a reply.

uint32_t CHAPartnerNode::SendHeartbeatPingCommand(uint32_t responder_priority,
                                                  uint32_t retransmission_bitmap,
                                                  PingReply* reply) {
  static const char kName[] = "CHAPartnerNode::SendHeartbeatPingCommand";
  uint32_t partner_version = 0;
  if (const uint32_t refused = Admit(kName, COMMAND_HA_HB_PING, &partner_version); refused != os::kErrorSuccess) {
    return refused;
  }
  const uint16_t version = CommandVersionFor(COMMAND_HA_HB_PING, partner_version);
  // The bit of this partner in the retransmission bitmap: priority 3 gives 0x8. A priority of 32
  // or more has no bit, and shifting by that much would be undefined, so it yields 0.
  const uint32_t own_bit = priority_ < 32 ? 1u << priority_ : 0;
  // A version 1 exchange reports only this partner's bit, delivered or not.
  if (version == 1 && reply != nullptr) reply->retransmission_bitmap = own_bit;
  // From version 2 on, the bitmap fills bytes 0 to 3 and the responder's priority starts at byte
  // 4: bitmap 0x6 with priority 2 gives 0x200000006. A version 1 partner gets a plain 0.
  const uint64_t parameter =
      version == 1 ? 0 : Bytes({{0, retransmission_bitmap}, {4, responder_priority}});
  // One buffer serves all versions, and only PingReplySize(version) bytes of it are offered to the
  // partner. A version with a longer reply needs this array enlarged first.
  uint8_t data[28] = {};
  const uint32_t size = uint32_t(PingReplySize(version));
  if (version == 1) LogDetail("%s: Try to send through heartbeat channel...", kName);
  Exchange exchange =
      SendOn(HA_CHANNEL_TYPE_HEARTBEAT, COMMAND_HA_HB_PING, version, parameter, data, size, false);
  if (!exchange.Delivered()) {
    LogAlways("%s: Send through heartbeat channel was failed(error code %d, scsi status = %u).",
              kName, static_cast<int>(exchange.transport), exchange.status);
    LogDetail("%s: Try to send through synchronization channel...", kName);
    // The reply of the failed attempt (zeros, or what a refusing partner moved) is not read.
    std::memset(data, 0, sizeof data);
    exchange =
        SendOn(HA_CHANNEL_TYPE_SYNC, COMMAND_HA_HB_PING, version, parameter, data, size, false);
  }
  // The attempts were made with SendOn, so the outcome has to be reported here by hand. The
  // exchange is the last one made: a ping that failed on the heartbeat channels but arrived on the
  // others counts as a success.
  if (const uint32_t result = Outcome(kName, COMMAND_HA_HB_PING, exchange,
                                      MapPartnerFailure(FailurePatternOf(COMMAND_HA_HB_PING),
                                                        exchange.transport, exchange.status, nullptr));
      result != os::kErrorSuccess) {
    return result;
  }
  // Decoded by the version that was asked for, which decides the fields present. `own_bit` is
  // handed in because a version 1 reply has no bitmap of its own.
  if (reply != nullptr) *reply = DecodePingReply(version, data, own_bit);
  return os::kErrorSuccess;
}

// Shared by the two status requests, which differ only in name and command code. The caller's
// record is changed only when a complete reply has arrived, so after any failure it still shows
// the last known status.
uint32_t CHAPartnerNode::RequestSyncStatus(const char* name, uint8_t code,
                                           SyncStatusRecord* status) {
  uint32_t partner_version = 0;
  if (const uint32_t refused = Admit(name, code, &partner_version); refused != os::kErrorSuccess) {
    return refused;
  }
  const uint16_t version = CommandVersionFor(code, partner_version);
  // Sized for the version 2 record and used for both. `size` limits the transfer to what the
  // partner's version sends, and is also the measure for a complete reply below.
  uint8_t data[kSyncStatusRecordSizeV2] = {};
  const uint32_t size = uint32_t(version == 1 ? kSyncStatusRecordSizeV1 : kSyncStatusRecordSizeV2);
  uint32_t moved = 0;
  uint32_t result = Command(name, code, 0, data, size, false, &moved);
  // A status that never arrived must not become the partner's status.
  if (result == os::kErrorSuccess && moved < size) {
    LogAlways("%s: EXITing with failure, the partner's status record of %u bytes is short!", name,
              moved);
    result = os::kErrorInvalidData;
  }
  if (result == os::kErrorSuccess && status != nullptr) {
    // Decoded into a local record and copied field by field, so that a version 1 reply, which
    // brings no times, does not overwrite the times the caller already has.
    const SyncStatusRecord read = DecodeSyncStatusRecord(version, data);
    status->status = read.status;
    status->percent = read.percent;
    status->type = read.type;
    if (version != 1) {  // version 1 leaves the times as they were
      status->elapsed_seconds = read.elapsed_seconds;
      status->estimated_seconds = read.estimated_seconds;
    }
  }
  return result;
}

uint32_t CHAPartnerNode::SendSynchronizationStatusAndProgressRequestCommand(
    SyncStatusRecord* status) {
  return RequestSyncStatus("CHAPartnerNode::SendSynchronizationStatusAndProgressRequestCommand",
                           COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST, status);
}

uint32_t CHAPartnerNode::SendPartnerSynchronizationStatusAndProgressRequestCommand(
    SyncStatusRecord* status) {
  return RequestSyncStatus(
      "CHAPartnerNode::SendPartnerSynchronizationStatusAndProgressRequestCommand",
      COMMAND_HA_PARTNER_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST, status);
}

uint32_t CHAPartnerNode::SendPartnerSynchronizationStatusesRequest(SyncStatusesReply* reply) {
  uint8_t data[12] = {};
  const uint32_t result = Command("CHAPartnerNode::SendPartnerSynchronizationStatusesRequest",
                                  COMMAND_HA_PARTNER_SYNCHRONIZATION_STATUSES_REQUEST, 0, data,
                                  sizeof data, false);
  if (result == os::kErrorSuccess && reply != nullptr) *reply = DecodeSyncStatusesReply(data);
  return result;
}

// Returns the partner's decision in `answer`, separately from the result of the sending; both have
// to be looked at before a section counts as entered.
uint32_t CHAPartnerNode::SendDistributedCriticalSectionEnterLeaveCommand(uint16_t command_id,
                                                                         uint16_t section_id,
                                                                         uint16_t entry_id,
                                                                         uint32_t* answer) {
  static const char kName[] = "CHAPartnerNode::SendDistributedCriticalSectionEnterLeaveCommand";
  uint32_t partner_version = 0;
  if (const uint32_t refused = Admit(kName, COMMAND_HA_DIST_CRIT_SECTION_CMD, &partner_version); refused != os::kErrorSuccess) {
    return refused;
  }
  const uint16_t version = CommandVersionFor(COMMAND_HA_DIST_CRIT_SECTION_CMD, partner_version);
  // The versions order the fields differently. For command 1, section 7 and entry 9, version 1
  // sends 0x700000001 and version 2 sends 0x900010007. The entry id is not sent at all in version
  // 1.
  const uint64_t parameter = version == 1
                                 ? Bytes({{0, command_id}, {4, section_id}})
                                 : Bytes({{0, section_id}, {2, command_id}, {4, entry_id}});
  uint8_t data[4] = {};
  const uint32_t result =
      Command(kName, COMMAND_HA_DIST_CRIT_SECTION_CMD, parameter, data, sizeof data, false);
  if (result == os::kErrorSuccess && answer != nullptr) *answer = AnswerWord(data);
  return result;
}

// Checks only that the node is initialized and leaves out the version gate: this is the question
// that supplies the version, so it has to work while the version is still unknown. It is sent as
// version 1 for the same reason.
uint32_t CHAPartnerNode::SendPartnerNodeVersionRequestCommand(uint32_t* version) {
  static const char kName[] = "CHAPartnerNode::SendPartnerNodeVersionRequestCommand";
  if (!IsInitialized()) {
    LogAlways(kNotInitialized, kName);
    return os::kErrorAppInitFailure;
  }
  uint8_t data[12] = {};
  Exchange exchange = SendOn(HA_CHANNEL_TYPE_SYNC, COMMAND_HA_PARTNER_NODE_VERSION_REQUEST, 1, 0,
                             data, sizeof data, false);
  if (!exchange.Delivered()) {
    LogAlways("%s: SendCustomControlScsiCommand(HA_CHANNEL_TYPE_SYNC) failed, error code %d, scsi "
              "status = %u!",
              kName, static_cast<int>(exchange.transport), exchange.status);
    LogAlways("%s: Try to get partner node version through heartbeat channel.", kName);
    // Clears what a refused first attempt may have left, so that the version read below comes from
    // the second reply alone.
    std::memset(data, 0, sizeof data);
    exchange = SendOn(HA_CHANNEL_TYPE_HEARTBEAT, COMMAND_HA_PARTNER_NODE_VERSION_REQUEST, 1, 0,
                      data, sizeof data, false);
    if (!exchange.Delivered()) {
      LogAlways(kHeartbeatSendFailed, kName, static_cast<int>(exchange.transport),
                exchange.status);
    }
  }
  // Maps the last exchange, which is the first one if that was delivered. On failure `version`
  // keeps its old value.
  const uint32_t result =
      MapPartnerFailure(FailurePatternOf(COMMAND_HA_PARTNER_NODE_VERSION_REQUEST),
                        exchange.transport, exchange.status, exchange.sense);
  if (result == os::kErrorSuccess && version != nullptr) *version = AnswerWord(data);
  return result;
}

namespace {
// A delivered command whose reply is the partner's own 32-bit result: 13 when the result never
// arrived, which must not read as the partner's success.
uint32_t PartnerResult(const char* name, uint32_t sent, const uint8_t* data, uint32_t moved) {
  // An error of the sending goes first, as the data then holds no reply. Both kinds of error come
  // back through the same return value, and the log line below is what shows that the partner
  // itself failed the command.
  if (sent != os::kErrorSuccess) return sent;
  if (moved < 4) {
    LogAlways("%s: EXITing with failure, the partner's reply of %u bytes holds no result!", name,
              moved);
    return os::kErrorInvalidData;
  }
  const uint32_t result = AnswerWord(data);
  if (result != os::kErrorSuccess) {
    LogAlways(kPartnerCommandFailedLine, name, static_cast<int>(result), 0u);
  }
  return result;
}
}  // namespace

// The capacity is the parameter, and the partner's own result comes back as data. PartnerResult
// joins the two, so 0 means that the partner received the request and also carried it out.
uint32_t CHAPartnerNode::Reserve(uint64_t capacity) {
  static const char kName[] = "CHAPartnerNode::Reserve";
  uint8_t data[4] = {};
  uint32_t moved = 0;
  const uint32_t sent =
      Command(kName, COMMAND_HA_RESERVE_DISK_CAPACITY, capacity, data, sizeof data, false, &moved);
  return PartnerResult(kName, sent, data, moved);
}

// Works like Reserve: the new size goes out as the parameter, and a delivered request still counts
// as failed if the partner's answer holds an error or is too short to hold one.
uint32_t CHAPartnerNode::Resize(uint64_t size) {
  static const char kName[] = "CHAPartnerNode::Resize";
  uint8_t data[4] = {};
  uint32_t moved = 0;
  const uint32_t sent =
      Command(kName, COMMAND_HA_DISK_RESIZE, size, data, sizeof data, false, &moved);
  return PartnerResult(kName, sent, data, moved);
}

// The reply lands directly in the caller's buffer, undecoded. The number of bytes that arrived is
// not reported, so a caller who needs to tell missing bytes from real ones should clear the buffer
// first.
uint32_t CHAPartnerNode::GetDiskInfo(uint8_t* record, uint32_t length) {
  return Command("CHAPartnerNode::GetDiskInfo", COMMAND_HA_GET_DISK_INFO, 0, record, length, false);
}

// The count is the only reply here that fills 64 bits, hence LittleEndian over 8 bytes and not
// AnswerWord. On failure `count` is left alone.
uint32_t CHAPartnerNode::Pages(uint64_t* count) {
  uint8_t data[8] = {};
  const uint32_t result =
      Command("CHAPartnerNode::Pages", COMMAND_HA_LOG_PAGES_COUNT, 0, data, sizeof data, false);
  if (result == os::kErrorSuccess && count != nullptr) *count = LittleEndian(data, 8);
  return result;
}

namespace {
// The list reply of an interfaces request: the caller's length at most kPartnerReplyLimit.
uint32_t ReadList(uint32_t sent, const std::vector<uint8_t>& reply, uint32_t moved,
                  uint8_t* buffer, uint32_t* length) {
  // A reply is decoded only after a delivered request. The decoder gets the number of bytes that
  // really arrived, not the size of the vector.
  if (sent != os::kErrorSuccess) return sent;
  return DecodeListReply(reply.data(), moved, buffer, length);
}
}  // namespace

// Asks for the interface list in the command version the caller names, so FetchInterfaceList can
// step down through the versions. `length` is the room for the list on entry and is set by the
// decoder. The limit is checked first because the reply buffer is allocated from it.
uint32_t CHAPartnerNode::SendPartnerNetInterfacesRequestCommand(uint16_t version, uint8_t* buffer,
                                                                uint32_t* length) {
  static const char kName[] = "CHAPartnerNode::SendPartnerNetInterfacesRequestCommand";
  if (length == nullptr || *length > kPartnerReplyLimit) return os::kErrorInvalidParameter;
  uint32_t partner_version = 0;
  if (const uint32_t refused = Admit(kName, COMMAND_HA_PARTNER_NET_INTERFACES_REQUEST, &partner_version); refused != os::kErrorSuccess) {
    return refused;
  }
  // The 8 bytes come on top of the caller's room, so even a request with length 0 can carry back
  // an answer. FetchInterfaceList depends on this when it starts with an empty buffer to learn the
  // size.
  std::vector<uint8_t> reply(size_t{*length} + 8, 0);
  const Exchange exchange = Send(PartnerChannelOrder::kSync, COMMAND_HA_PARTNER_NET_INTERFACES_REQUEST,
                                 version, 0, reply.data(), uint32_t(reply.size()), false);
  const uint32_t sent =
      Outcome(kName, COMMAND_HA_PARTNER_NET_INTERFACES_REQUEST, exchange,
              MapPartnerFailure(PartnerFailurePattern::kE, exchange.transport, exchange.status, nullptr));
  return ReadList(sent, reply, exchange.moved, buffer, length);
}

// The same exchange for the control interfaces, but the version is not the caller's choice:
// Command derives it from the partner's version.
uint32_t CHAPartnerNode::SendPartnerNetControlInterfacesRequestCommand(uint8_t* buffer,
                                                                       uint32_t* length) {
  static const char kName[] = "CHAPartnerNode::SendPartnerNetControlInterfacesRequestCommand";
  if (length == nullptr || *length > kPartnerReplyLimit) return os::kErrorInvalidParameter;
  std::vector<uint8_t> reply(size_t{*length} + 8, 0);
  uint32_t moved = 0;
  const uint32_t sent = Command(kName, COMMAND_HA_PARTNER_NET_CONTROLINTERFACES_REQUEST, 0,
                                reply.data(), uint32_t(reply.size()), false, &moved);
  return ReadList(sent, reply, moved, buffer, length);
}

// Fetches a list of unknown size. The first request offers no room; a partner with a list of 300
// bytes answers kErrorInsufficientBuffer and sets the length to 300, and the second request then
// succeeds. `data` and `version` are set only on success, and `version` tells the caller by which
// layout to read the list.
uint32_t CHAPartnerNode::FetchInterfaceList(uint8_t code, bool fall_back,
                                            std::vector<uint8_t>* data, uint16_t* version) {
  static const char kName[] = "CHAPartnerNode::GetNetInterfacesList";
  uint16_t asked = 3;
  std::vector<uint8_t> buffer;
  // The list may grow between two answers: it is asked for a few times, then given up.
  for (uint32_t sizes = 0; sizes < kGrowingListAttempts;) {
    uint32_t length = uint32_t(buffer.size());
    const uint32_t result = code == COMMAND_HA_PARTNER_NET_INTERFACES_REQUEST
                                ? SendPartnerNetInterfacesRequestCommand(asked, buffer.data(), &length)
                                : SendPartnerNetControlInterfacesRequestCommand(buffer.data(), &length);
    // A partner that cannot answer version 3 is asked for version 2 and then for 1. These steps do
    // not count as size attempts, because the counter is raised only further down, and the loop
    // still ends since `asked` can fall only twice.
    if (result == os::kErrorFunctionFailed && fall_back && asked > 1) {
      --asked;
      continue;
    }
    ++sizes;
    if (result == os::kErrorInsufficientBuffer) {
      LogDetail("%s: COMMAND_HA_PARTNER_NET_INTERFACES_REQUEST complete with "
                "ERROR_INSUFFICIENT_BUFFER code, will be allocated required buffer size %u bytes.",
                kName, length);
      buffer.assign(length, 0);
      continue;
    }
    if (result != os::kErrorSuccess) {
      LogAlways("%s: EXITing with failure, SendPartnerNetInterfacesRequestCommand() failed, error "
                "code!",
                kName);
      return result;
    }
    // Cuts the buffer down to the bytes of the list, for a list that shrank between the two
    // requests. The comparison keeps a larger reported length from extending it with zeros that
    // the partner never sent.
    buffer.resize(length < buffer.size() ? length : buffer.size());
    *data = std::move(buffer);
    *version = asked;
    return os::kErrorSuccess;
  }
  LogAlways("%s: EXITing with failure, the partner's list kept growing!", kName);
  return os::kErrorInvalidData;
}

uint32_t CHAPartnerNode::GetNetInterfacesList(std::vector<uint8_t>* data, uint16_t* version) {
  return FetchInterfaceList(COMMAND_HA_PARTNER_NET_INTERFACES_REQUEST, true, data, version);
}

// The request for the control interfaces takes no version, so there is nothing to step down to,
// and the version that comes back is dropped.
uint32_t CHAPartnerNode::GetNetControlInterfacesList(std::vector<uint8_t>* data) {
  uint16_t version = 3;
  return FetchInterfaceList(COMMAND_HA_PARTNER_NET_CONTROLINTERFACES_REQUEST, false, data, &version);
}

// `available` is the partner's answer and is written only when the call succeeds. The admission
// comes before the shortcut below, so even a partner that is not asked must pass the gate.
uint32_t CHAPartnerNode::SendCheckSyncTypeAvailableCommand(uint8_t sync_type, uint32_t* available) {
  static const char kName[] = "CHAPartnerNode::SendCheckSyncTypeAvailableCommand";
  uint32_t partner_version = 0;
  if (const uint32_t refused = Admit(kName, COMMAND_HA_CHECK_SYNC_TYPE_AVAILABLE, &partner_version); refused != os::kErrorSuccess) {
    return refused;
  }
  if (partner_version == 88) {  // such a partner has every type; it is not asked
    if (available != nullptr) *available = 1;
    return os::kErrorSuccess;
  }
  uint8_t data[4] = {};
  const uint32_t result =
      Command(kName, COMMAND_HA_CHECK_SYNC_TYPE_AVAILABLE, sync_type, data, sizeof data, false);
  if (result == os::kErrorSuccess && available != nullptr) *available = AnswerWord(data);
  return result;
}

// Fetches a login and password from the partner. The partner can refuse inside a delivered reply,
// so success requires both the sending and the decoding to work. `moved` goes to the decoder,
// which lets it judge how much of the reply is there.
uint32_t CHAPartnerNode::SendOneTimeAuthRequestCommand(char* login, char* password) {
  static const char kName[] = "CHAPartnerNode::SendOneTimeAuthRequestCommand";
  if (login == nullptr || password == nullptr) return os::kErrorInvalidParameter;
  uint8_t data[kCredentialsReplySize] = {};
  uint32_t moved = 0;
  uint32_t result =
      Command(kName, COMMAND_HA_ONE_TIME_AUTH_REQUEST, 0, data, sizeof data, false, &moved);
  if (result == os::kErrorSuccess) {
    result = DecodeCredentialsReply(data, moved, login, password);
    if (result != os::kErrorSuccess) {
      LogAlways("%s: Request was failed on the partner size, error code 0x%x!", kName, result);
    }
  }
  // Runs on every path after the request was sent, failures included, since a failed exchange may
  // have moved part of a password into this buffer. An early return added above would skip it.
  WipeSecret(data, sizeof data);
  return result;
}

// Asks for as many bytes as the partner's version defines and decodes the full structure.
uint32_t CHAPartnerNode::SendGetPartnerNodeInfoCommand(NodeInformation* info) {
  static const char kName[] = "CHAPartnerNode::SendGetPartnerNodeInfoCommand";
  uint32_t partner_version = 0;
  if (const uint32_t refused = Admit(kName, COMMAND_HA_GET_PARTNER_NODE_INFO, &partner_version); refused != os::kErrorSuccess) {
    return refused;
  }
  // Always of full size and zeroed, so that fields which an older partner does not send are
  // decoded as 0 and not read from beyond the reply.
  std::vector<uint8_t> data(node_information::kSize, 0);
  const uint16_t version = CommandVersionFor(COMMAND_HA_GET_PARTNER_NODE_INFO, partner_version);
  const uint32_t result = Command(kName, COMMAND_HA_GET_PARTNER_NODE_INFO, 0, data.data(),
                                  uint32_t(NodeInformationSize(version)), false);
  if (result == os::kErrorSuccess && info != nullptr) *info = DecodeNodeInformation(data.data());
  return result;
}

// Starts the question and leaves the answer to AwaitNodeInformation, so the caller need not block
// on the partner here. The function handed over uses this node, which therefore has to outlive the
// question.
void CHAPartnerNode::AskNodeInformation() {
  node_information_.Start([this](NodeInformation* info) { return SendGetPartnerNodeInfoCommand(info); });
}

std::optional<NodeInformation> CHAPartnerNode::AwaitNodeInformation(
    PartnerQuestion<NodeInformation>::Deadline deadline) {
  return node_information_.Await(deadline);
}

// Same pairing as for the node information: AwaitReplicationStats collects what this starts. The
// two questions are held separately, so one may be open while the other is asked.
void CHAPartnerNode::AskReplicationStats() {
  replication_stats_.Start([this](ReplicationStats* stats) { return SendGetReplicationStats(stats); });
}

std::optional<ReplicationStats> CHAPartnerNode::AwaitReplicationStats(
    PartnerQuestion<ReplicationStats>::Deadline deadline) {
  return replication_stats_.Await(deadline);
}

// Has the partner create a snapshot as a task under an id from this node's owner. With
// `asynchronous` the call returns once the request is delivered and hands out the id; otherwise it
// polls until the task ends. `task_id` is written only in the asynchronous case. A node used for
// this must have an owner.
uint32_t CHAPartnerNode::SendCreateSnapshotCommand(PartnerSnapshotRequest request, bool asynchronous,
                                                   uint64_t* task_id) {
  static const char kName[] = "CHAPartnerNode::SendCreateSnapshotCommand";
  uint32_t partner_version = 0;
  if (const uint32_t refused = Admit(kName, COMMAND_HA_CREATE_SNAPSHOT, &partner_version); refused != os::kErrorSuccess) {
    return refused;
  }
  // Replaces any id the caller had filled in. The request is taken by value, so the caller's own
  // copy does not change. The id has to be set before the encoding, as the partner will know the
  // task by it.
  request.task_id = parent_->GetUniqueAsyncTaskID();
  std::vector<uint8_t> record =
      EncodeSnapshotRequest(CommandVersionFor(COMMAND_HA_CREATE_SNAPSHOT, partner_version), request);
  if (const uint32_t sent = Command(kName, COMMAND_HA_CREATE_SNAPSHOT, 0, record.data(),
                                    uint32_t(record.size()), true);
      sent != os::kErrorSuccess) {
    return sent;
  }
  if (asynchronous) {
    if (task_id != nullptr) *task_id = request.task_id;
    return os::kErrorSuccess;
  }
  uint32_t status = 0;
  uint32_t error = 0;
  const uint32_t polled = PollAsyncTask(kName, request.task_id, &status, &error);
  if (polled != os::kErrorSuccess) return polled;
  // A successful poll says only that the task is over. Its own status decides here, and a failed
  // task is returned as kErrorInternalError, with the partner's status and error left to the log.
  if (status == os::kErrorSuccess) {
    LogDetail("%s: Snapshot creation task 0x%" PRIx64 " has been complete.", kName, request.task_id);
    return os::kErrorSuccess;
  }
  LogAlways("%s: Snapshot creation task 0x%" PRIx64
            " has been failed, status 0x%x, error code 0x%x",
            kName, request.task_id, status, error);
  return os::kErrorInternalError;
}

// Asks for the task's status until it is no longer kErrorIoPending. kErrorSuccess means that the
// task has ended, well or not, and `status` and `error` then say which. A failed question ends the
// polling at once, without a second try.
uint32_t CHAPartnerNode::PollAsyncTask(const char* name, uint64_t task_id, uint32_t* status,
                                       uint32_t* error) {
  // Taken from the monotonic clock, so setting the system time neither shortens nor stretches the
  // wait. The limit is read once here; changing it does not affect a poll that is already running.
  // Since the deadline is tested after the question, even a limit of 0 allows one question.
  const uint64_t deadline = os::MonotonicMilliseconds() + task_wait_limit_ms_.load();
  for (;;) {
    if (const uint32_t polled = SendGetAsyncTaskStatusCommand(task_id, status, error);
        polled != os::kErrorSuccess) {
      LogAlways("%s: EXITing with failure, unable to track task's execution progress (0x%x)!", name,
                polled);
      return polled;
    }
    if (*status != os::kErrorIoPending) return os::kErrorSuccess;
    LogDetail("%s: Asynchronous task 0x%" PRIx64 " pending...", name, task_id);
    // A task that never ends must not hold its caller (and the caller's locks) for ever.
    if (os::MonotonicMilliseconds() >= deadline) {
      LogAlways("%s: Asynchronous task 0x%" PRIx64 " still pending after %u ms, given up.", name,
                task_id, task_wait_limit_ms_.load());
      return os::kErrorTimeout;
    }
    // The pause comes after the deadline test, so the call can overrun the limit by about one
    // interval plus the time of one more exchange.
    os::Sleep(kAsyncTaskPollIntervalMs);
  }
}

// For tasks that another sender started: the caller passes the id it used there. It returns
// polling errors, including kErrorTimeout for a task still pending at the limit, as they are;
// after a timeout the task may still be running on the partner.
uint32_t CHAPartnerNode::WaitAsyncTask(uint64_t task_id) {
  static const char kName[] = "CHAPartnerNode::WaitAsyncTask";
  uint32_t status = 0;
  uint32_t error = 0;
  const uint32_t polled = PollAsyncTask(kName, task_id, &status, &error);
  if (polled != os::kErrorSuccess) return polled;
  if (status == os::kErrorSuccess) {
    LogDetail("%s: Asynchronous task 0x%" PRIx64 " complete.", kName, task_id);
    return os::kErrorSuccess;
  }
  LogAlways("%s: Asynchronous task 0x%" PRIx64 " failed (status: 0x%x, error: 0x%x)", kName,
            task_id, status, error);
  return error;
}

// Reads the list in the same grow-and-ask-again manner as FetchInterfaceList. The first request
// has room for the header only; if the partner reports 600 bytes of records, the next one offers
// 600 plus the header. The caller's list is cleared first, so after an error it is empty and holds
// no old entries.
uint32_t CHAPartnerNode::SendGetSnapshotsListCommand(std::vector<SnapshotInformation>* list) {
  static const char kName[] = "CHAPartnerNode::SendGetSnapshotsListCommand";
  if (list == nullptr) return os::kErrorInvalidParameter;
  list->clear();
  std::vector<uint8_t> buffer(kSnapshotListHeader, 0);
  for (uint32_t attempt = 0; attempt < kGrowingListAttempts; ++attempt) {
    uint32_t moved = 0;
    std::fill(buffer.begin(), buffer.end(), 0);
    if (const uint32_t sent = Command(kName, COMMAND_HA_GET_SNAPSHOTS_LIST, 0, buffer.data(),
                                      uint32_t(buffer.size()), false, &moved);
        sent != os::kErrorSuccess) {
      return sent;
    }
    SnapshotListReply reply;
    // The lengths in the header come from the partner, so they are checked against the bytes that
    // arrived and the size of the buffer before any record is read by them.
    if (DecodeSnapshotListHeader(buffer.data(), moved, uint32_t(buffer.size()), &reply) !=
        os::kErrorSuccess) {
      LogAlways("%s: EXITing with failure, the partner's snapshot list of %u bytes is damaged!",
                kName, moved);
      return os::kErrorInvalidData;
    }
    // The partner's own result is part of the reply and separate from the outcome of the sending,
    // which was settled above.
    if (reply.result == os::kErrorSuccess) {
      AppendSnapshotRecords(buffer.data() + kSnapshotListHeader, reply.length,
                            GetPartnerNodeVersion(), list);
      // A list without a single record is returned as an error, so a caller that gets
      // kErrorSuccess may rely on at least one entry.
      return list->empty() ? os::kErrorUnidentifiedError : os::kErrorSuccess;
    }
    if (reply.result != os::kErrorInsufficientBuffer) {
      LogAlways("%s: EXITing with failure, get snapshots list failed on the partner size, error "
                "code 0x%x",
                kName, reply.result);
      return reply.result;
    }
    // The size is what the partner asked for, so running out of memory is turned into an error
    // code here and does not leave the sender as an exception.
    try {
      buffer.assign(size_t{reply.length} + kSnapshotListHeader, 0);
    } catch (const std::bad_alloc&) {
      LogAlways("%s: EXITing with failure, unable to allocate %u bytes of memory!\n", kName,
                reply.length + uint32_t(kSnapshotListHeader));
      return os::kErrorNotEnoughMemory;
    }
  }
  LogAlways("%s: EXITing with failure, the partner's snapshot list kept growing!", kName);
  return os::kErrorInvalidData;
}

// The lock id takes bytes 0 and 1, the command id bytes 2 and 3: lock 3 with command 1 gives
// 0x10003. `answer` is the partner's reply to the request and is separate from the returned error.
uint32_t CHAPartnerNode::SendDistributedSingleWriterLocalMultiReaderEnterLeaveCommand(
    uint16_t lock_id, uint16_t command_id, uint32_t* answer) {
  uint8_t data[4] = {};
  const uint32_t result =
      Command("CHAPartnerNode::SendDistributedSingleWriterLocalMultiReaderEnterLeaveCommand",
              COMMAND_HA_DIST_SWMR_CMD, Bytes({{0, lock_id}, {2, command_id}}), data, sizeof data,
              false);
  if (result == os::kErrorSuccess && answer != nullptr) *answer = AnswerWord(data);
  return result;
}

// The short form for callers that want only status and error; PollAsyncTask uses it. The task's
// result data is not asked for.
uint32_t CHAPartnerNode::SendGetAsyncTaskStatusCommand(uint64_t task_id, uint32_t* status,
                                                       uint32_t* error) {
  return SendGetAsyncTaskStatusCommand(task_id, TaskStatusOutputs{status, error});
}

// Asks once how a task stands. With a result length in the outputs, the task's result data is
// asked for as well, and the request is made larger by that much. A returned success means that
// the reply could be decoded, not that the task has finished.
uint32_t CHAPartnerNode::SendGetAsyncTaskStatusCommand(uint64_t task_id,
                                                       const TaskStatusOutputs& outputs) {
  static const char kName[] = "CHAPartnerNode::SendGetAsyncTaskStatusCommand";
  const uint32_t wanted = outputs.result_length != nullptr ? *outputs.result_length : 0;
  // Checked before the buffer is allocated from it and before anything is sent. Without a result
  // length the value is 0 and passes.
  if (wanted > kPartnerReplyLimit) return os::kErrorInvalidParameter;
  uint32_t partner_version = 0;
  if (const uint32_t refused = Admit(kName, COMMAND_HA_GET_ASYNC_TASK_STATUS, &partner_version);
      refused != os::kErrorSuccess) {
    return refused;
  }
  const uint16_t version = CommandVersionFor(COMMAND_HA_GET_ASYNC_TASK_STATUS, partner_version);
  std::vector<uint8_t> data(kTaskStatusHeaderV2 + size_t{wanted}, 0);
  // Version 1 replies have a fixed size and carry no result data, so such a partner is offered
  // only that many bytes, whatever the caller wanted.
  const uint32_t length =
      version == 1 ? uint32_t(kTaskStatusSizeV1) : uint32_t(data.size());
  uint32_t moved = 0;
  const uint32_t result = Command(kName, COMMAND_HA_GET_ASYNC_TASK_STATUS, task_id, data.data(),
                                  length, false, &moved);
  if (result != os::kErrorSuccess) return result;
  return DecodeTaskStatusReply(version, data.data(), moved, outputs);
}

// The parameter selects the flag and is fixed to one value here. Of the 12 bytes offered for the
// reply only the first word is read.
uint32_t CHAPartnerNode::SendGetBoolFlagValueCommand(uint32_t* value) {
  constexpr uint64_t kSynchronizingRequester = 1;
  uint8_t data[12] = {};
  const uint32_t result = Command("CHAPartnerNode::SendGetBoolFlagValueCommand",
                                  COMMAND_HA_GET_BOOL_FLAG_VALUE, kSynchronizingRequester, data,
                                  sizeof data, false);
  if (result == os::kErrorSuccess && value != nullptr) *value = AnswerWord(data);
  return result;
}

// The reply is two 32-bit words side by side, at bytes 0 and 4. Either output may be null, and
// neither is touched on failure.
uint32_t CHAPartnerNode::SendGetVssInfoCommand(uint32_t* first, uint32_t* second) {
  uint8_t data[8] = {};
  const uint32_t result = Command("CHAPartnerNode::SendGetVssInfoCommand", COMMAND_HA_GET_VSS_INFO,
                                  0, data, sizeof data, false);
  if (result == os::kErrorSuccess) {
    if (first != nullptr) *first = AnswerWord(data);
    if (second != nullptr) *second = AnswerWord(data + 4);
  }
  return result;
}

// The list id names the copy operation and travels as the parameter. `reply` is filled only when
// the partner answered, so a caller should check the result before it reads it.
uint32_t CHAPartnerNode::SendCopyOperationAbortCommand(uint32_t list_id, AbortReply* reply) {
  uint8_t data[kAbortReplySize] = {};
  const uint32_t result = Command("CHAPartnerNode::SendCopyOperationAbortCommand",
                                  COMMAND_HA_COPY_ABORT_OPERATION, list_id, data, sizeof data,
                                  false);
  if (result == os::kErrorSuccess && reply != nullptr) *reply = DecodeAbortReply(data);
  return result;
}

uint32_t CHAPartnerNode::SendGetNodeMajorityOwnershipCommand(uint32_t* ownership) {
  uint8_t data[4] = {};
  const uint32_t result = Command("CHAPartnerNode::SendGetNodeMajorityOwnershipCommand",
                                  COMMAND_HA_GET_NODE_MAJORITY_OWNERSHIP, 0, data, sizeof data,
                                  false);
  if (result == os::kErrorSuccess && ownership != nullptr) *ownership = AnswerWord(data);
  return result;
}

// `result_out` is the partner's own word on the preparation, while the return value covers the
// exchange. A caller has to check both.
uint32_t CHAPartnerNode::SendPrepareBeforeSnapshotCommand(uint8_t flag, uint32_t* result_out) {
  static const char kName[] = "CHAPartnerNode::SendPrepareBeforeSnapshotCommand";
  uint32_t partner_version = 0;
  if (const uint32_t refused = Admit(kName, COMMAND_HA_PREPARE_BEFORE_SNAPSHOT, &partner_version); refused != os::kErrorSuccess) {
    return refused;
  }
  // Only version 2 of the command knows the flag. For other versions it is replaced by 0, so the
  // caller is not told that its flag had no effect.
  const bool carries_flag =
      CommandVersionFor(COMMAND_HA_PREPARE_BEFORE_SNAPSHOT, partner_version) == 2;
  uint8_t data[4] = {};
  const uint32_t result = Command(kName, COMMAND_HA_PREPARE_BEFORE_SNAPSHOT,
                                  carries_flag ? flag : 0, data, sizeof data, false);
  if (result == os::kErrorSuccess && result_out != nullptr) *result_out = AnswerWord(data);
  return result;
}

// The command that the version gate refuses without a log line, so it can be asked regularly of a
// partner too old for it. Such a partner gives kErrorUnknownFeature, and `stats` stays as it was.
uint32_t CHAPartnerNode::SendGetReplicationStats(ReplicationStats* stats) {
  uint8_t data[kReplicationStatsSize] = {};
  const uint32_t result = Command("CHAPartnerNode::SendGetReplicationStats",
                                  COMMAND_HA_GET_REPLICATION_STATS, 0, data, sizeof data, false);
  if (result == os::kErrorSuccess && stats != nullptr) *stats = DecodeReplicationStats(data);
  return result;
}

}  // namespace duplane
