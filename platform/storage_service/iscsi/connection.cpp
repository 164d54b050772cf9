#include "platform/storage_service/iscsi/connection.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "platform/storage_service/iscsi/crc32c.h"
#include "platform/storage_service/iscsi/login_exchange.h"
#include "platform/storage_service/iscsi/session_registry.h"
#include "platform/storage_service/iscsi/task.h"
#include "platform/os/error.h"
#include "platform/os/log_unless_out_of_memory.h"
#include "platform/os/send_batch.h"

namespace storage_service::iscsi {
namespace {

// The largest Login Request data segment accepted, whatever the target declares later.
constexpr uint32_t kLoginSegmentLimit = 8192;

uint32_t LoadDigest(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string IsidText(const std::array<uint8_t, login::kIsidLength>& isid) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t byte : isid) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0xf]);
  }
  return text;
}

}  // namespace

void ConnectionHandle::Close() {
  std::lock_guard lock(lock_);
  closed_ = true;
  if (connection_ != nullptr) connection_->RequestClose();
}

void ConnectionHandle::Bind(Connection* connection) {
  std::lock_guard lock(lock_);
  connection_ = connection;
  if (closed_) connection->RequestClose();
}

void ConnectionHandle::Unbind() {
  std::lock_guard lock(lock_);
  connection_ = nullptr;
}

bool Connection::Start(int fd, TargetCatalogue& catalogue, const EngineSettings& settings,
                       SessionRegistry& registry, GuessPacing& pacing,
                       std::shared_ptr<ConnectionHandle> handle, std::function<void()> ended) {
  // The memory first, so that the socket has one owner whatever runs out: this function until
  // the connection is made, then the connection's stream, which closes it when the rest of the
  // connection cannot be made.
  void* place = ::operator new(sizeof(Connection), std::nothrow);
  if (place == nullptr) {
    close(fd);
    return false;
  }
  Connection* made = nullptr;
  try {
    made = new (place) Connection(fd, catalogue, settings, registry, pacing);
  } catch (const std::bad_alloc&) {
    ::operator delete(place);
    return false;
  }
  std::unique_ptr<Connection> connection(made);
  connection->handle_ = std::move(handle);
  // Counted before the thread exists: a stop between here and the thread's Join would
  // otherwise find nothing running and let the engine go while the thread still reaches it.
  const uint64_t arrival = registry.Starting();
  try {
    // When the thread cannot be made, the closure and with it the connection and its socket go.
    std::thread([connection = std::move(connection), ended = std::move(ended), arrival]() mutable {
      SessionRegistry& registry = connection->registry_;
      if (connection->handle_) connection->handle_->Bind(connection.get());
      if (registry.Join(connection.get(), arrival)) connection->Serve();
      if (connection->handle_) connection->handle_->Unbind();
      registry.Detach(connection.get());
      connection.reset();
      ended();
      registry.Ended();
    }).detach();
    return true;
  } catch (const std::system_error&) {
    registry.Ended();
    return false;
  } catch (const std::bad_alloc&) {
    registry.Ended();
    return false;
  }
}

Connection::Connection(int fd, TargetCatalogue& catalogue, const EngineSettings& settings,
                       SessionRegistry& registry, GuessPacing& pacing)
    : catalogue_(catalogue),
      settings_(settings),
      registry_(registry),
      pacing_(pacing),
      stream_(fd),
      reader_(stream_),
      window_(settings.command_window),
      writer_(stream_, window_),
      peer_address_(stream_.peer_address()),
      portal_address_(stream_.local_address()) {
  task_storage_.reserve(settings.command_window + 64);
  stream_.SetDeadline(std::chrono::steady_clock::now() + settings.login_time_limit);
}

Connection::~Connection() = default;

void Connection::RequestClose() { stream_.Shutdown(); }

void Connection::Log(LogSeverity severity, const std::string& line) const {
  if (settings_.log) settings_.log(severity, line);
}

void Connection::Serve() {
  // Memory that runs out in this connection's work ends this connection, never the service: an
  // exception that left the thread would end the process.
  try {
    const bool admitted = LoginPhase();
    if (!admitted && stream_.DeadlinePassed()) {
      Log(LogSeverity::kWarning, "iSCSI connection from " + peer_address_ + " closed: no login within " +
                                     std::to_string(settings_.login_time_limit.count()) +
                                     " ms of connecting");
    }
    if (admitted) {
      stream_.SetDeadline(std::nullopt);
      FullFeaturePhase();
    }
  } catch (const std::bad_alloc&) {
    os::LogUnlessOutOfMemory(
        [this] { Log(LogSeverity::kError, "iSCSI connection from " + peer_address_ + " closed: out of memory"); });
  }
  Teardown();
}

void Connection::Teardown() {
  stream_.Shutdown();
  writer_.Stop();  // the responses it still holds are dropped and their tasks released
  AbortTasks([](const Task&) { return true; });
  for (LunBackend* backend : registered_backends_) backend->UnregisterSession(session_);
  registered_backends_.clear();
}

bool Connection::ReadHeader(Pdu* pdu) {
  if (!reader_.Read(pdu->header, kBhsLength)) return false;
  pdu->ahs_length = uint32_t(pdu->header[bhs::kTotalAhsLength]) * 4;
  pdu->data_length = Load24(pdu->header + bhs::kDataSegmentLength);
  uint8_t ahs[255 * 4];
  if (pdu->ahs_length && !reader_.Read(ahs, pdu->ahs_length)) return false;
  if (header_digest_) {
    uint8_t digest[kDigestLength];
    if (!reader_.Read(digest, kDigestLength)) return false;
    uint32_t crc = Crc32cUpdate(kCrc32cInitial, pdu->header, kBhsLength);
    crc = Crc32cFinal(Crc32cUpdate(crc, ahs, pdu->ahs_length));
    if (crc != LoadDigest(digest)) {
      Log(LogSeverity::kError, "iSCSI connection from " + peer_address_ +
                                   " closed: header digest error");
      return false;
    }
  }
  return true;
}

Connection::DataRead Connection::ReadDataChecked(const Pdu& pdu, uint8_t* destination) {
  const uint32_t padding = PaddedLength(pdu.data_length) - pdu.data_length;
  uint8_t tail[3 + kDigestLength];
  if (!reader_.Read(destination, pdu.data_length) ||
      !reader_.Read(tail, padding + (data_digest_ ? kDigestLength : 0))) {
    return DataRead::kLost;
  }
  if (data_digest_ && pdu.data_length) {
    uint32_t crc = Crc32cUpdate(kCrc32cInitial, destination, pdu.data_length);
    crc = Crc32cFinal(Crc32cUpdate(crc, tail, padding));
    if (crc != LoadDigest(tail + padding)) return DataRead::kDigestError;
  }
  return DataRead::kRead;
}

bool Connection::ReadData(const Pdu& pdu, uint8_t* destination) {
  switch (ReadDataChecked(pdu, destination)) {
    case DataRead::kRead:
      return true;
    case DataRead::kDigestError:
      Log(LogSeverity::kError,
          "iSCSI connection from " + peer_address_ + " closed: data digest error");
      return false;
    case DataRead::kLost:
      return false;
  }
  return false;
}

bool Connection::SkipData(const Pdu& pdu) {
  if (pdu.data_length == 0) return true;
  return reader_.Skip(PaddedLength(pdu.data_length) + (data_digest_ ? kDigestLength : 0));
}

bool Connection::ReadSegment(const Pdu& pdu) {
  segment_.resize(pdu.data_length);
  return pdu.data_length == 0 || ReadData(pdu, segment_.data());
}

bool Connection::Reject(const Pdu& pdu, uint8_t reason) {
  return SkipData(pdu) && SendReject(pdu, reason);
}

bool Connection::SendReject(const Pdu& pdu, uint8_t reason) {
  OutgoingPdu reject;
  reject.header[bhs::kOpcode] = uint8_t(Opcode::kReject);
  reject.header[bhs::kFlags] = bhs::kFinalBit;
  reject.header[reject::kReason] = reason;
  Store32(reject.header + bhs::kInitiatorTaskTag, kReservedTag);
  reject.data = std::span<const uint8_t>(pdu.header, kBhsLength);
  reject.status = OutgoingPdu::Status::kAssign;
  return writer_.Send(reject);
}

bool Connection::LoginPhase() {
  LoginExchange::Context context;
  context.catalogue = &catalogue_;
  context.limits = TargetLimits{settings_.max_recv_data_segment_length,
                                settings_.max_burst_length, settings_.first_burst_length,
                                std::min(settings_.max_outstanding_r2t, kMaxOutstandingR2tLimit)};
  context.portal_group_tag = settings_.portal_group_tag;
  context.peer_address = peer_address_;
  context.portal_address = portal_address_;
  context.pacing = &pacing_;
  LoginExchange exchange(std::move(context));
  bool first = true;
  while (true) {
    Pdu pdu;
    if (!ReadHeader(&pdu)) return false;
    const auto opcode = Opcode(pdu.header[bhs::kOpcode] & bhs::kOpcodeMask);
    if (opcode != Opcode::kLoginRequest || pdu.ahs_length != 0 ||
        pdu.data_length > kLoginSegmentLimit) {
      Log(LogSeverity::kWarning,
          "iSCSI connection from " + peer_address_ +
              " closed: expected a Login Request without AHS and of at most 8192 bytes");
      return false;
    }
    if (!ReadSegment(pdu)) return false;
    if (first) {
      window_.Reset(Load32(pdu.header + login::kCmdSn));
      writer_.SetNextStatSn(Load32(pdu.header + login::kExpStatSn));
      first = false;
    }
    OutgoingPdu response;
    LoginExchange::Step step = exchange.Handle(pdu.header, segment_, &response);
    if (step == LoginExchange::Step::kAdmit && !Admit(exchange, &response)) {
      step = LoginExchange::Step::kFailed;
    }
    if (!writer_.Send(response)) return false;
    switch (step) {
      case LoginExchange::Step::kContinue:
        continue;
      case LoginExchange::Step::kFailed:
        Log(LogSeverity::kWarning, exchange.failure());
        writer_.Flush();
        return false;
      case LoginExchange::Step::kAdmit:
        writer_.Flush();  // the final response goes out without digests
        header_digest_ = parameters_.header_digest;
        data_digest_ = parameters_.data_digest;
        writer_.EnableDigests(header_digest_, data_digest_);
        return true;
    }
  }
}

bool Connection::Admit(LoginExchange& exchange, OutgoingPdu* response) {
  if (exchange.requested_tsih() != 0) {
    const bool exists = registry_.HasSession(exchange.requested_tsih());
    exchange.Refuse(exists ? LoginStatus::kTooManyConnections : LoginStatus::kSessionDoesNotExist,
                    exists ? "the session already has its one connection"
                           : "no session with TSIH " + std::to_string(exchange.requested_tsih()),
                    response);
    Log(LogSeverity::kWarning, exchange.failure());
    return false;
  }
  // A target that takes partner links' logins but has no LUN is a mirrored device's target while
  // its device is being made: a session now would find no LUN (an initiator finds them once, at
  // login) and never be known to the device, and the partner's mount would wait out its whole
  // device search for a disk that never comes, holding up its other links' mounts meanwhile.
  // The login is turned away for a while; the initiator logs in again once its pause is over.
  if (exchange.target() != nullptr && exchange.target()->luns.empty() &&
      exchange.target()->auth.chap_when_offered) {
    exchange.Refuse(LoginStatus::kServiceUnavailable, "the target's device is not open yet", response);
    Log(LogSeverity::kWarning, exchange.failure());
    return false;
  }
  // A session of a target leaves the listener's pool of connections that have not logged in,
  // as far as the caps of logged-in connections take it.
  std::string why;
  if (exchange.target() != nullptr && handle_ && !handle_->logged_in_(&why)) {
    exchange.Refuse(LoginStatus::kServiceUnavailable, "the service takes no more sessions: " + why, response);
    Log(LogSeverity::kWarning, exchange.failure());
    return false;
  }
  session_type_ = exchange.session_type();
  parameters_ = exchange.parameters();
  target_ = exchange.target();
  session_.initiator_name = exchange.initiator_name();
  session_.initiator_port_name = session_.initiator_name + ",i,0x" + IsidText(exchange.isid());
  session_.target_name = target_ ? target_->name : std::string();
  session_.initiator_ipv4 = stream_.peer_ipv4();
  session_.chap_user = exchange.chap_user();
  session_.mutual_chap = exchange.mutual_chap();
  session_.partner_link = exchange.partner_link();
  session_.session_id = registry_.Admit(
      this,
      SessionRegistry::Identity{session_.initiator_name, peer_address_, session_.target_name, portal_address_,
                                session_.chap_user, session_.partner_link},
      exchange.isid());
  if (session_.session_id == 0) {
    // The initiator may try again: a new connection's login takes the session over.
    exchange.Refuse(LoginStatus::kServiceUnavailable,
                    "a login of '" + session_.initiator_name +
                        "' with the same ISID on a connection made later holds the session",
                    response);
    Log(LogSeverity::kWarning, exchange.failure());
    return false;
  }
  // A partner link's login taken out ends the sessions that proved it; one taken out after this
  // login proved it and before the session was admitted is found here (the registry takes the
  // login out before it ends the sessions, and this session was admitted before the login is
  // looked for again).
  if (session_.partner_link) {
    std::vector<PartnerLinkLogin> now = catalogue_.PartnerLinks(session_.target_name, session_.chap_user);
    const bool stands = !now.empty();
    for (PartnerLinkLogin& login : now) {
      std::fill(login.initiator.secret.begin(), login.initiator.secret.end(), '\0');
      std::fill(login.target.secret.begin(), login.target.secret.end(), '\0');
    }
    if (!stands) {
      exchange.Refuse(LoginStatus::kAuthenticationFailure,
                      "the partner link login of '" + session_.chap_user + "' was taken out while it logged in", response);
      Log(LogSeverity::kWarning, exchange.failure());
      return false;
    }
  }
  // A change of who may log in that came after the login's own check and before the registry
  // knew this session ended none of it: asked again now, when every later change finds it. A
  // partner link stands by its login's check (no change of the rules ends one).
  if (target_ && !session_.partner_link &&
      !catalogue_.MayAccess(session_.target_name, session_.initiator_name, peer_address_, portal_address_)) {
    catalogue_.LoginRefused(session_.target_name, session_.initiator_name, peer_address_);
    exchange.Refuse(LoginStatus::kAuthorizationFailure,
                    "the initiator is not allowed to log in to the target any more", response);
    Log(LogSeverity::kWarning, exchange.failure());
    return false;
  }
  if (target_) {
    for (const LunEntry& lun : target_->luns) {
      const uint32_t refusal = lun.backend->RegisterSession(session_);
      if (refusal != 0) {
        // A device that refuses the initiator access (a partner's name without its link's
        // proof) is an authorization failure to the initiator, which tries other credentials;
        // any other refusal (a node that serves no client now) is the service's for a while.
        exchange.Refuse(refusal == os::kErrorAccessDenied ? LoginStatus::kAuthorizationFailure
                                                          : LoginStatus::kServiceUnavailable,
                        "LUN " + std::to_string(lun.lun) + " refused the session (code " +
                            std::to_string(refusal) + ")",
                        response);
        Log(LogSeverity::kWarning, exchange.failure());
        return false;
      }
      registered_backends_.push_back(lun.backend.get());
    }
  }
  exchange.Finish(session_.session_id, response);
  Log(LogSeverity::kInfo, "iSCSI " + std::string(target_ ? "session" : "discovery session") +
                              " " + std::to_string(session_.session_id) + " of '" +
                              session_.initiator_name + "' from " + peer_address_ +
                              (target_ ? " to '" + target_->name + "'" : std::string()) +
                              " logged in");
  return true;
}

void Connection::FullFeaturePhase() {
  // The commands read at once send their requests to partners and their answers together: the
  // reader sends what they held back before it waits for the stream again.
  const os::SendBatch batch(os::SendKind::kRequest);
  while (true) {
    Pdu pdu;
    if (!ReadHeader(&pdu)) return;
    if (pdu.data_length > parameters_.target_max_recv_data_segment_length) {
      Log(LogSeverity::kWarning, "iSCSI connection from " + peer_address_ +
                                     " closed: data segment of " +
                                     std::to_string(pdu.data_length) +
                                     " bytes exceeds MaxRecvDataSegmentLength");
      return;
    }
    const auto opcode = Opcode(pdu.header[bhs::kOpcode] & bhs::kOpcodeMask);
    const bool discovery = session_type_ == SessionType::kDiscovery;
    bool keep_going;
    switch (opcode) {
      case Opcode::kNopOut:
        keep_going = HandleNopOut(pdu);
        break;
      case Opcode::kScsiCommand:
        keep_going = discovery ? Reject(pdu, reject::kProtocolError) : HandleCommand(pdu);
        break;
      case Opcode::kDataOut:
        keep_going = discovery ? Reject(pdu, reject::kProtocolError) : HandleDataOut(pdu);
        break;
      case Opcode::kTaskManagementRequest:
        keep_going = discovery ? Reject(pdu, reject::kProtocolError) : HandleTaskManagement(pdu);
        break;
      case Opcode::kTextRequest:
        keep_going = HandleText(pdu);
        break;
      case Opcode::kLogoutRequest:
        keep_going = HandleLogout(pdu);
        break;
      case Opcode::kLoginRequest:
        Log(LogSeverity::kWarning, "iSCSI connection from " + peer_address_ +
                                       " closed: Login Request in the full feature phase");
        keep_going = false;
        break;
      default:  // SNACK needs error recovery level 1; anything else is unknown
        keep_going = Reject(pdu, reject::kCommandNotSupported);
        break;
    }
    if (!keep_going) return;
  }
}

}  // namespace storage_service::iscsi
