/*
 * Sends commands to a partner node over a set of channels and reports to that node how their
 * validity changes. Initialize must succeed before AddChannel or a send is accepted; it starts the
 * event thread that Deinitialize later stops. A send holds the gate as reader from the choice of a
 * channel until the channel's call returns, so adding, removing and stopping, which hold it as
 * writer, wait for it. Notifications from the channels go through the queue to EventProc, which
 * forwards them and derives from the current channel list those about the whole manager.
 */
#include "mirror_plugin/link/partner_channel_manager.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "mirror_plugin/link/transport/record_fields.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr char kManagerNotInitialised[] =
    "%s: EXITing with failure(failed), channel manager is not initialized!";
constexpr char kManagerBadParameter[] = "%s: EXITing with failure(failed), invalid parameter passed!";

// A reader hold of the gate for a scope.
class GateReader {
 public:
  // Entering can block for as long as a writer needs to start or stop a channel.
  explicit GateReader(MRSW_Lock& gate) : gate_(gate) { gate_.enter_reader(); }
  ~GateReader() { gate_.release_reader(); }
  GateReader(const GateReader&) = delete;
  GateReader& operator=(const GateReader&) = delete;

 private:
  MRSW_Lock& gate_;
};

// A writer hold of the gate, early returns included. Objects declared after it in the same scope
// are destroyed first, so AddChannel and RemoveChannel destroy a channel with the gate still held.
class GateWriter {
 public:
  explicit GateWriter(MRSW_Lock& gate) : gate_(gate) { gate_.enter_writer(); }
  ~GateWriter() { gate_.leave_writer(); }
  GateWriter(const GateWriter&) = delete;
  GateWriter& operator=(const GateWriter&) = delete;

 private:
  MRSW_Lock& gate_;
};

}  // namespace

CHAPartnerISCSIChannelManager::CHAPartnerISCSIChannelManager() = default;

// The pointer is checked before the state, so null gives 87 even before Initialize. AddChannel
// passes its out pointer here, RemoveChannel the channel itself; neither is followed.
uint32_t CHAPartnerISCSIChannelManager::RefuseChannelCall(const char* name, const void* channel) const {
  if (channel == nullptr) {
    LogAlways(kManagerBadParameter, name);
    return os::kErrorInvalidParameter;
  }
  if (initialized_ == 0) {
    LogAlways(kManagerNotInitialised, name);
    return os::kErrorAppInitFailure;
  }
  return os::kErrorSuccess;
}

CHAPartnerISCSIChannelManager::~CHAPartnerISCSIChannelManager() { Deinitialize(); }

uint32_t CHAPartnerISCSIChannelManager::Initialize(uint32_t channel_type, uint32_t switching_policy,
                                                   uint32_t manager_id,
                                                   HANotificationSink* partner_node) {
  static const char kName[] = "CHAPartnerISCSIChannelManager::Initialize";
  FunctionTracer trace(kName);
  if (partner_node == nullptr) {
    LogAlways(kManagerBadParameter, kName);
    return os::kErrorInvalidParameter;
  }
  // Set before the thread starts, because EventProc uses the manager id and the partner node
  // without a lock or a null check. The partner node is not owned and must outlive the event
  // thread.
  channel_type_ = channel_type;
  partner_node_ = partner_node;
  manager_id_ = manager_id;
  // No value is refused here: a policy other than 1 or 2 shows only when SendAsyncScsiCommand
  // returns 1168.
  SetChannelSwitchingPolicy(switching_policy);
  if (const uint32_t started = RunWaitEventThread(); started != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, running wait event thread failed, error code %d!", kName,
              static_cast<int>(started));
    return started;
  }
  // Set last: when the thread of a new manager fails to start, this stays 0, sends are refused and
  // Deinitialize has nothing to do.
  initialized_ = 1;
  return os::kErrorSuccess;
}

uint32_t CHAPartnerISCSIChannelManager::Deinitialize() {
  FunctionTracer trace("CHAPartnerISCSIChannelManager::Deinitialize");
  if (initialized_ == 0) return os::kErrorSuccess;
  {
    // This hold must end before the event thread is waited for. EventProc takes the gate as
    // reader, so waiting for that thread with the gate held could block both for good.
    GateWriter hold(gate_);
    // Every channel is stopped before the first is destroyed. Handles given out earlier must not
    // be used after the clear.
    for (auto& channel : channels_) {
      LV_ASSERT(channel != nullptr);
      if (channel) channel->Stop();
    }
    channels_.clear();
  }
  StopWaitEventThread();
  // Cleared after StopWaitEventThread, which returns 575 and leaves the thread running when it
  // finds 0 here.
  initialized_ = 0;
  return os::kErrorSuccess;
}

uint32_t CHAPartnerISCSIChannelManager::AddChannel(uint32_t transport_type,
                                                   uint32_t sessions_count,
                                                   uint32_t separate_control_session,
                                                   const ConnParams* connection,
                                                   const CHAPAuthParams* chap, uint8_t lun,
                                                   uint32_t timeout_seconds, uint32_t priority,
                                                   CHAPartnerISCSIChannel** channel) {
  static const char kName[] = "CHAPartnerISCSIChannelManager::AddChannel";
  FunctionTracer trace(kName);
  if (const uint32_t refused = RefuseChannelCall(kName, channel); refused != os::kErrorSuccess) {
    return refused;
  }
  // Held through the channel's start, so two callers cannot pick the same id and no send meets a
  // channel that is not yet running.
  GateWriter hold(gate_);
  std::unique_ptr<CHAPartnerISCSIChannel> created(new (std::nothrow) CHAPartnerISCSIChannel);
  if (!created) {
    LogAlways("%s: new(std::nothrow)  CHAPartnerISCSIChannel() failed!", kName);
    return os::kErrorNotEnoughMemory;
  }
  // Tries 1, 2, 3 and so on against the whole list: with ids 1, 2 and 4 in use the new channel
  // gets 3. The id of a removed channel is given again, so a remembered id may later name another
  // channel.
  uint32_t id = 1;
  while (id <= kLastChannelId &&
         std::any_of(channels_.begin(), channels_.end(),
                     [id](const auto& existing) { return existing->GetID() == id; })) {
    ++id;
  }
  if (id > kLastChannelId) {
    LogAlways("%s: EXITing with failure, not found suitable ID for new channel!", kName);
    return os::kErrorNotFound;
  }
  // The channel gets this manager's address. On an error here or in Run the unique_ptr destroys
  // the channel, the caller's handle is not written and the id is free again.
  uint32_t result =
      created->Initialize(transport_type, sessions_count, separate_control_session, connection,
                          chap, lun, timeout_seconds, priority, channel_type_, id, this);
  if (result != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, pChannel->Initialize(...) failed!", kName);
    return result;
  }
  // A notification queued before the channel is in the list still counts it: EventProc forwards
  // the notification, then waits for the gate until the channel has been added. The partner node
  // may thus hear of the channel before AddChannel returns.
  result = created->Run();
  if (result != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, pChannel->Run(...) failed!", kName);
    return result;
  }
  *channel = created.get();
  // Only the owning pointer moves, not the channel, so the handle stays right, also when the
  // vector grows.
  channels_.push_back(std::move(created));
  return os::kErrorSuccess;
}

uint32_t CHAPartnerISCSIChannelManager::RemoveChannel(CHAPartnerISCSIChannel* channel) {
  static const char kName[] = "CHAPartnerISCSIChannelManager::RemoveChannel";
  FunctionTracer trace(kName);
  if (const uint32_t refused = RefuseChannelCall(kName, channel); refused != os::kErrorSuccess) {
    return refused;
  }
  GateWriter hold(gate_);
  std::unique_ptr<CHAPartnerISCSIChannel> removed;
  // Erasing moves the later channels down by one, which changes the indexes that GetChannelByIndex
  // takes; ids stay.
  for (auto it = channels_.begin(); it != channels_.end();) {
    if (it->get() == channel) {
      removed = std::move(*it);
      it = channels_.erase(it);
    } else {
      ++it;
    }
  }
  if (!removed) {
    // Not one of this manager's channels: nothing of it is touched.
    LogAlways("%s: EXITing with failure, channel 0x%p was not found!", kName,
              static_cast<void*>(channel));
    return os::kErrorNotFound;
  }
  // The channel has left the list whatever Stop returns, so a second RemoveChannel after a failed
  // stop gives 1168.
  const uint32_t stopped = removed->Stop();
  // A channel that did not stop is kept alive: its thread may still use it.
  if (stopped != os::kErrorSuccess) removed.release();
  return stopped;
}

uint32_t CHAPartnerISCSIChannelManager::GetChannelsCount() {
  GateReader hold(gate_);
  const uint32_t count = static_cast<uint32_t>(channels_.size());
  LogDetail("%s: EXITing with success, ulChannelCount = %u.",
            "CHAPartnerISCSIChannelManager::GetChannelsCount", count);
  return count;
}

std::vector<CHAPartnerISCSIChannelManager::ChannelEndpoint>
CHAPartnerISCSIChannelManager::ListChannelEndpoints() {
  GateReader hold(gate_);
  std::vector<ChannelEndpoint> endpoints;
  for (const auto& channel : channels_) {
    ConnParams connection{};
    // A channel whose parameters cannot be read is left out, so positions in the result need not
    // be channel indexes.
    if (channel->GetDeviceConnectionParams(&connection) != os::kErrorSuccess) continue;
    endpoints.push_back({Field(connection.szIPAddress), connection.usPort, channel->GetPriority(),
                         channel->IsValid()});
  }
  return endpoints;
}

uint32_t CHAPartnerISCSIChannelManager::GetLastValidChannelParams(ConnParams* connection,
                                                                 CHAPAuthParams* chap) {
  GateReader hold(gate_);
  // Searches from the end: with three channels of which the first two are valid, the second
  // answers.
  for (auto it = channels_.rbegin(); it != channels_.rend(); ++it) {
    if (!(*it)->IsValid()) continue;
    // Non-zero is an error and ends the call: no earlier valid channel is tried and the CHAP
    // record is not requested.
    if (const uint32_t copied = (*it)->GetDeviceConnectionParams(connection)) return copied;
    return (*it)->GetDeviceCHAPAuthParams(chap);
  }
  return os::kErrorNotFound;
}

uint32_t CHAPartnerISCSIChannelManager::GetFirstChannelCHAPAuthParams(CHAPAuthParams* chap) {
  GateReader hold(gate_);
  if (channels_.empty()) return os::kErrorNotFound;
  return channels_.front()->GetDeviceCHAPAuthParams(chap);
}

// The gate is released on return, so the caller must see to it that the channel is not removed
// while the pointer is in use. The same holds for the other lookups that return a channel.
CHAPartnerISCSIChannel* CHAPartnerISCSIChannelManager::GetChannelByIndex(uint32_t index) {
  GateReader hold(gate_);
  if (index >= channels_.size()) {
    LogAlways("%s: Invalid index value %d, count of channels is %d!",
              "CHAPartnerISCSIChannelManager::GetChannelByIndex", static_cast<int>(index),
              static_cast<int>(channels_.size()));
    return nullptr;
  }
  return channels_[index].get();
}

CHAPartnerISCSIChannel* CHAPartnerISCSIChannelManager::GetChannelById(uint32_t id) {
  GateReader hold(gate_);
  for (const auto& channel : channels_) {
    if (channel->GetID() == id) return channel.get();
  }
  LogAlways("%s: Channel with Id = %u was not found!",
            "CHAPartnerISCSIChannelManager::GetChannelById", id);
  return nullptr;
}

CHAPartnerISCSIChannel* CHAPartnerISCSIChannelManager::GetChannelByConnParams(
    const ConnParams* connection) {
  static const char kName[] = "CHAPartnerISCSIChannelManager::GetChannelByConnParams";
  if (connection == nullptr) {
    LogAlways(kManagerBadParameter, kName);
    return nullptr;
  }
  GateReader hold(gate_);
  CHAPartnerISCSIChannel* found = nullptr;
  for (const auto& channel : channels_) {
    ConnParams own{};
    const uint32_t read = channel->GetDeviceConnectionParams(&own);
    if (read != os::kErrorSuccess) {
      LogAlways("%s: EXITing with failure, (*iterChannel)->GetDeviceConnectionParams(0x%p) failed "
                "with error code 0x%x!",
                kName, static_cast<void*>(&own), read);
      // One unreadable record ends the search; a match found before it is still returned.
      break;
    }
    if (Field(own.szIPAddress) == Field(connection->szIPAddress) &&
        Field(own.szTargetName) == Field(connection->szTargetName) &&
        Field(own.szInitiatorName) == Field(connection->szInitiatorName) &&
        own.usPort == connection->usPort) {
      // The loop goes on after a match, so of several channels with equal parameters the last is
      // returned.
      found = channel.get();
    }
  }
  if (found == nullptr) {
    LogAlways("%s: Channel with params ip:%s, targetName:'%s', initiatorName:'%s', port:%u wasn't "
              "found!",
              kName, Field(connection->szIPAddress).c_str(),
              Field(connection->szTargetName).c_str(), Field(connection->szInitiatorName).c_str(),
              connection->usPort);
  }
  return found;
}

// The caller must hold the gate. The reachable channel with the smallest priority number is
// chosen.
CHAPartnerISCSIChannel* CHAPartnerISCSIChannelManager::ChooseForFailOver() {
  if (channels_.empty()) return nullptr;
  CHAPartnerISCSIChannel* chosen = nullptr;
  if (channels_.size() == 1) {
    if (channels_[0]->IsConnectionToPartnerValid(false)) chosen = channels_[0].get();
  } else {
    for (const auto& channel : channels_) {
      if (!channel->IsConnectionToPartnerValid(false)) continue;
      // With <= a tie goes to the later channel: priorities 2, 1, 1, all reachable, choose the
      // third.
      if (chosen == nullptr || channel->GetPriority() <= chosen->GetPriority()) {
        chosen = channel.get();
      }
    }
  }
  if (chosen == nullptr) {
    LogDetail("%s: Valid channel is not found!", "CHAPartnerISCSIChannelManager::GetChannelForFailOver");
  }
  return chosen;
}

CHAPartnerISCSIChannel* CHAPartnerISCSIChannelManager::ChooseForRoundRobin() {
  // Callers hold the gate only as readers, so several can choose at once; this lock keeps the
  // reading and moving of the cursor together.
  std::lock_guard<std::mutex> hold(round_robin_lock_);
  if (channels_.empty()) return nullptr;
  const uint32_t count = static_cast<uint32_t>(channels_.size());
  CHAPartnerISCSIChannel* chosen = nullptr;
  if (count == 1) {
    if (channels_[0]->IsConnectionToPartnerValid(false)) chosen = channels_[0].get();
  } else {
    // The cursor equals the count after the last channel was chosen and can exceed it after a
    // removal; both start again at 0.
    if (round_robin_cursor_ >= count) round_robin_cursor_ = 0;
    for (uint32_t step = 0; step < count && chosen == nullptr; ++step) {
      // With three channels, the cursor at 2 and that channel unreachable, step 0 tries index 2
      // and step 1 index 0, which is chosen and leaves the cursor at 1. When none is reachable the
      // cursor stays.
      const uint32_t index = (round_robin_cursor_ + step) % count;
      if (channels_[index]->IsConnectionToPartnerValid(false)) {
        chosen = channels_[index].get();
        round_robin_cursor_ = index + 1;
      }
    }
  }
  if (chosen == nullptr) {
    LogDetail("%s: Valid channel is not found!",
              "CHAPartnerISCSIChannelManager::GetChannelForRoundRobin");
  }
  return chosen;
}

CHAPartnerISCSIChannel* CHAPartnerISCSIChannelManager::GetChannelForFailOver() {
  GateReader hold(gate_);
  return ChooseForFailOver();
}

// With several channels this uses up a turn: the cursor moves as if a request had been sent.
CHAPartnerISCSIChannel* CHAPartnerISCSIChannelManager::GetChannelForRoundRobin() {
  GateReader hold(gate_);
  return ChooseForRoundRobin();
}

uint32_t CHAPartnerISCSIChannelManager::SendAsyncScsiCommand(PartnerAsyncScsiRequest* request) {
  static const char kName[] = "CHAPartnerISCSIChannelManager::SendAsyncScsiCommand";
  // The manager's own refusals, here and below, leave the request untouched and do not run its
  // completion routine; the caller learns of them from the result alone.
  if (initialized_ == 0) {
    LogAlways(kManagerNotInitialised, kName);
    return os::kErrorAppInitFailure;
  }
  // One hold covers choice and send, which is why the Choose methods do not take the gate
  // themselves: released in between, the chosen channel could be removed before its use.
  GateReader hold(gate_);
  CHAPartnerISCSIChannel* channel = nullptr;
  if (policy_ == HA_CHANNEL_SWITCHING_POLICY_FAILOVER) {
    channel = ChooseForFailOver();
  } else if (policy_ == HA_CHANNEL_SWITCHING_POLICY_ROUND_ROBIN) {
    channel = ChooseForRoundRobin();
  } else {
    LogAlways("%s: EXITing with failure(failed), unknown or unsupported policy type %d!", kName,
              static_cast<int>(policy_));
    return os::kErrorNotFound;
  }
  if (channel == nullptr) return os::kErrorNotFound;
  return channel->SendAsyncScsiCommand(request);
}

uint32_t CHAPartnerISCSIChannelManager::SendSyncCustomWriteScsiCommand(
    const uint64_t* first_sector, uint32_t sectors, void* buffer, uint32_t buffer_size,
    uint32_t write_type, uint8_t* status, uint8_t* sense, uint32_t stamp) {
  static const char kName[] = "CHAPartnerISCSIChannelManager::SendSyncCustomWriteScsiCommand";
  if (initialized_ == 0) {
    LogAlways(kManagerNotInitialised, kName);
    return os::kErrorAppInitFailure;
  }
  GateReader hold(gate_);
  uint32_t result = os::kErrorNotFound;
  for (const auto& channel : channels_) {
    if (!channel->IsConnectionToPartnerValid(false)) continue;
    // A write that fails on one channel is sent again in full on the next, with the same stamp.
    result = channel->SendSyncCustomWriteScsiCommand(first_sector, sectors, buffer, buffer_size,
                                                     write_type, status, sense, stamp);
    // Only the call's result counts: 0 with a status other than GOOD also ends the loop, so the
    // caller must look at the status and sense.
    if (result == os::kErrorSuccess) break;
  }
  if (result == os::kErrorNotFound) {
    LogAlways("%s: EXITing with failure(failed), valid channel was not found!", kName);
  }
  return result;
}

uint32_t CHAPartnerISCSIChannelManager::SendCustomControlScsiCommand(
    uint8_t command, uint16_t version, uint64_t parameter, uint8_t* buffer, uint32_t* length,
    bool to_partner, uint8_t* status, uint8_t* sense) {
  static const char kName[] = "CHAPartnerISCSIChannelManager::SendCustomControlScsiCommand";
  if (initialized_ == 0) {
    LogAlways(kManagerNotInitialised, kName);
    return os::kErrorAppInitFailure;
  }
  GateReader hold(gate_);
  // Used whatever the switching policy is, so control commands do not move the round-robin cursor.
  CHAPartnerISCSIChannel* first = ChooseForFailOver();
  if (first == nullptr) {
    LogFailure(no_channel_lines_, 0, "%s: Valid channel not found!", kName);
    return os::kErrorNotFound;
  }
  // Each try gets the caller's buffer length afresh; the last channel tried gives the answer.
  const uint32_t asked = length != nullptr ? *length : 0;
  uint32_t result = first->SendCustomControlScsiCommand(command, version, parameter, buffer,
                                                        length, to_partner, status, sense);
  // Unlike for data writes, a status other than GOOD also sends the command to the next channel.
  // `status` must not be null, as it is read after each successful call.
  if (result == os::kErrorSuccess && *status == kScsiStatusGood) return result;
  for (const auto& channel : channels_) {
    // The others follow in channel order, not by priority: if the second of three was chosen
    // first, the order is 2, 1, 3.
    if (channel.get() == first || !channel->IsConnectionToPartnerValid(false)) continue;
    if (length != nullptr) *length = asked;
    result = channel->SendCustomControlScsiCommand(command, version, parameter, buffer, length,
                                                   to_partner, status, sense);
    if (result == os::kErrorSuccess && *status == kScsiStatusGood) break;
  }
  return result;
}

uint32_t CHAPartnerISCSIChannelManager::SetCHAPAuthParamsForAllChannels(const CHAPAuthParams* chap) {
  GateReader hold(gate_);
  uint32_t result = os::kErrorSuccess;
  // A failing channel does not stop the loop, so the later ones still get the settings.
  for (const auto& channel : channels_) result = channel->SetCHAPAuthParams(chap);
  return result;
}

void CHAPartnerISCSIChannelManager::LogInAllChannelsAgain() {
  GateReader hold(gate_);
  for (const auto& channel : channels_) channel->LogInAgain();
}

bool CHAPartnerISCSIChannelManager::IsExistValidConnection() {
  if (initialized_ == 0) {
    LogAlways(kManagerNotInitialised, "CHAPartnerISCSIChannelManager::IsExistValidConnection");
    return false;
  }
  GateReader hold(gate_);
  return std::any_of(channels_.begin(), channels_.end(),
                     [](const auto& channel) { return channel->IsValid(); });
}

bool CHAPartnerISCSIChannelManager::EveryConnectionKnownLost() {
  if (initialized_ == 0) return false;
  GateReader hold(gate_);
  // std::all_of is true for an empty list, hence the separate check.
  return !channels_.empty() && std::all_of(channels_.begin(), channels_.end(), [](const auto& channel) {
    return channel->ConnectionKnownLost();
  });
}

void CHAPartnerISCSIChannelManager::EndRequestsOfLostConnections() {
  if (initialized_ == 0) return;
  GateReader hold(gate_);
  for (const auto& channel : channels_) channel->EndRequestsIfConnectionLost();
}

bool CHAPartnerISCSIChannelManager::IsExistValidConnectionToPartner(bool send_now) {
  if (initialized_ == 0) {
    LogAlways(kManagerNotInitialised,
              "CHAPartnerISCSIChannelManager::IsExistValidConnectionToPartner");
    return false;
  }
  GateReader hold(gate_);
  return std::any_of(channels_.begin(), channels_.end(), [send_now](const auto& channel) {
    return channel->IsConnectionToPartnerValid(send_now);
  });
}

bool CHAPartnerISCSIChannelManager::AnsweredWithin(uint64_t milliseconds) {
  if (initialized_ == 0) return false;
  const uint64_t now = os::MonotonicMilliseconds();
  GateReader hold(gate_);
  return std::any_of(channels_.begin(), channels_.end(), [&](const auto& channel) {
    const uint64_t ready = channel->LastReadyMs();
    // 0 does not count as an answer. The limit is inclusive: at 10000 with a limit of 3000, an
    // answer at 7000 counts and one at 6999 does not.
    return ready != 0 && ready <= now && now - ready <= milliseconds;
  });
}

void CHAPartnerISCSIChannelManager::AddEventToQueue(const HANotification& notification) {
  events_.Add(notification);
}

// Goes to the partner node on the caller's thread, past the queue, so it has no fixed order with
// the queued notifications.
void CHAPartnerISCSIChannelManager::NotePartnerAnswered(uint64_t asked_ms, bool no_word) {
  if (partner_node_ != nullptr) partner_node_->NotePartnerAnswered(asked_ms, no_word);
}

// Taken by value, so the stamp goes on a copy and EventProc's record stays as the channel sent it.
void CHAPartnerISCSIChannelManager::Forward(HANotification notification) {
  notification.ulChannelManagerId = manager_id_;
  partner_node_->AddEventToQueue(notification);
}

// Two channels that become valid one after the other give: channel valid, first valid connection;
// then channel valid, all valid. Losing both gives: channel not valid; then channel not valid, all
// not valid.
void CHAPartnerISCSIChannelManager::EventProc() {
  HANotification notification;
  events_.Take(&notification);
  switch (notification.NotifyNumber) {
    case HA_NN_CHANNEL_BECOME_VALID: {
      Forward(notification);
      bool all_valid;
      {
        // The gate is held for the reading only, not while the partner node is called. Validity is
        // read now, not as it was when queued: if two channels become valid before the first
        // notification is handled, all-valid is sent twice.
        GateReader hold(gate_);
        all_valid = std::all_of(channels_.begin(), channels_.end(),
                                [](const auto& channel) { return channel->IsValid(); });
      }
      // True at the start and again after the last valid channel is lost, so the next valid
      // channel counts as the first.
      if (no_valid_channel_) {
        no_valid_channel_ = false;
        Forward(HANotification{HA_NN_FIRST_VALID_CONNECTION_ESTABLISHED, notification.ulChannelId,
                               0, 0, 0});
      }
      if (all_valid) Forward(HANotification{HA_NN_ALL_CHANNELS_BECOME_VALID, 0, 0, 0, 0});
      break;
    }
    case HA_NN_CHANNEL_BECOME_NOT_VALID: {
      Forward(notification);
      bool any_valid;
      {
        GateReader hold(gate_);
        any_valid = std::any_of(channels_.begin(), channels_.end(),
                                [](const auto& channel) { return channel->IsValid(); });
      }
      // Does not look at the flag first, so each not-valid notification handled while no channel
      // is valid adds another all-not-valid.
      if (!any_valid) {
        no_valid_channel_ = true;
        Forward(HANotification{HA_NN_ALL_CHANNELS_BECOME_NOT_VALID, 0, 0, 0, 0});
      }
      break;
    }
    case HA_NN_CONNECTION_ATTEMPT_AUTH_ERROR:
      Forward(notification);
      break;
    default:
      LogAlways("%s: failed, unknown notification number!", "CHAPartnerISCSIChannelManager::EventProc");
      break;
  }
}

// The handler keeps `this`, so the manager must outlive the thread; the destructor stops it
// through Deinitialize.
uint32_t CHAPartnerISCSIChannelManager::RunWaitEventThread() {
  return events_.Run("CHAPartnerISCSIChannelManager", "partner-events", [this] { EventProc(); });
}

uint32_t CHAPartnerISCSIChannelManager::StopWaitEventThread() {
  if (initialized_ == 0) {
    LogAlways("%s: EXITing with failure(failed), channel is not initialized!",
              "CHAPartnerISCSIChannelManager::StopWaitEventThread");
    return os::kErrorAppInitFailure;
  }
  return events_.Stop("CHAPartnerISCSIChannelManager");
}

}  // namespace duplane
