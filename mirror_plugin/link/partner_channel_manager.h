// CHAPartnerISCSIChannelManager: every channel of one type (synchronisation or heartbeat) towards
// one partner node. It adds and removes channels, each with the smallest free id; chooses the
// channel of each command (round robin or failover for asynchronous requests, the failover
// choice and then every other reachable channel for control commands, every reachable channel
// in turn for data writes); and turns the channels' validity notifications into notifications
// about the whole manager, forwarding all of them, stamped with its id, to its partner node
// from a queue and a thread of its own.
//
// Locks: the gate (readers: lookups, choices and sends; writers: adding, removing and
// deinitialising, which stop channels and wait for their threads), then the round-robin lock;
// the queue lock alone. The channels' polling threads take only the queue lock, so a writer
// waiting for one cannot deadlock. The choices go by the channels' one-way flag (the partner
// answered the last device-ready probe); the notifications by their two-way validity.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mirror_plugin/link/ha_notification.h"
#include "mirror_plugin/link/notification_thread.h"
#include "mirror_plugin/link/partner_iscsi_channel.h"
#include "mirror_plugin/runtime/locks.h"
#include "mirror_plugin/runtime/refusal_log_limit.h"

namespace duplane {

inline constexpr uint32_t HA_CHANNEL_SWITCHING_POLICY_FAILOVER = 1;
inline constexpr uint32_t HA_CHANNEL_SWITCHING_POLICY_ROUND_ROBIN = 2;
inline constexpr uint32_t kLastChannelId = 2147483646;

class CHAPartnerISCSIChannelManager {
 public:
  CHAPartnerISCSIChannelManager();
  ~CHAPartnerISCSIChannelManager();  // Deinitialize
  CHAPartnerISCSIChannelManager(const CHAPartnerISCSIChannelManager&) = delete;
  CHAPartnerISCSIChannelManager& operator=(const CHAPartnerISCSIChannelManager&) = delete;

  // Starts the event thread: 0; 87 without a partner node; the thread's error.
  uint32_t Initialize(uint32_t channel_type, uint32_t switching_policy, uint32_t manager_id,
                      HANotificationSink* partner_node);
  // Stops and destroys every channel, then the event thread: 0.
  uint32_t Deinitialize();

  uint32_t GetChannelType() const { return channel_type_; }
  uint32_t GetID() const { return manager_id_; }
  void SetChannelSwitchingPolicy(uint32_t policy) { policy_ = policy; }

  // A new running channel with the smallest free id: 0 with its handle in `channel`; 87, 575,
  // 8, 1168 (no id left) or the channel's error.
  uint32_t AddChannel(uint32_t transport_type, uint32_t sessions_count,
                      uint32_t separate_control_session, const ConnParams* connection,
                      const CHAPAuthParams* chap, uint8_t lun, uint32_t timeout_seconds,
                      uint32_t priority, CHAPartnerISCSIChannel** channel);
  // Stops the channel and destroys it when it stopped: Stop's result; 87, 575.
  uint32_t RemoveChannel(CHAPartnerISCSIChannel* channel);

  uint32_t GetChannelsCount();
  CHAPartnerISCSIChannel* GetChannelByIndex(uint32_t index);
  // Each channel's partner address and port, its priority and whether it is valid, in channel
  // order, read under the gate so that no channel goes while it is read.
  struct ChannelEndpoint {
    std::string address;
    uint16_t port = 0;
    uint32_t priority = 0;
    bool valid = false;
  };
  std::vector<ChannelEndpoint> ListChannelEndpoints();
  // The CHAP settings of the first channel, under the gate: 0, or 1168 without a channel. They
  // are secrets: never logged.
  uint32_t GetFirstChannelCHAPAuthParams(CHAPAuthParams* chap);
  // The connection and CHAP records of the valid channel of the highest index, under the gate:
  // 0; 1168 without a valid channel; the copy's error. The CHAP record holds secrets.
  uint32_t GetLastValidChannelParams(ConnParams* connection, CHAPAuthParams* chap);
  CHAPartnerISCSIChannel* GetChannelById(uint32_t id);
  CHAPartnerISCSIChannel* GetChannelByConnParams(const ConnParams* connection);
  CHAPartnerISCSIChannel* GetChannelForRoundRobin();
  CHAPartnerISCSIChannel* GetChannelForFailOver();

  uint32_t SendAsyncScsiCommand(PartnerAsyncScsiRequest* request);
  // `stamp` orders the write among overlapping ones on the partner (0: none).
  uint32_t SendSyncCustomWriteScsiCommand(const uint64_t* first_sector, uint32_t sectors,
                                          void* buffer, uint32_t buffer_size, uint32_t write_type,
                                          uint8_t* status, uint8_t* sense, uint32_t stamp = 0);
  uint32_t SendCustomControlScsiCommand(uint8_t command, uint16_t version, uint64_t parameter,
                                        uint8_t* buffer, uint32_t* length, bool to_partner,
                                        uint8_t* status, uint8_t* sense);
  // The last channel's result; 0 without channels.
  uint32_t SetCHAPAuthParamsForAllChannels(const CHAPAuthParams* chap);
  // Every channel logs in again with its CHAP settings (CHAPartnerISCSIChannel::LogInAgain).
  void LogInAllChannelsAgain();
  bool IsExistValidConnection();
  bool IsExistValidConnectionToPartner(bool send_now);
  // Whether a channel's probe was answered ready within `milliseconds`.
  bool AnsweredWithin(uint64_t milliseconds);
  // Every channel's session is known to have lost its connection: a command would wait for a
  // login again on each. False without channels.
  bool EveryConnectionKnownLost();
  // Each channel whose connection is known lost ends the requests that wait for its login again.
  void EndRequestsOfLostConnections();

  // What the channels call (any thread).
  void AddEventToQueue(const HANotification& notification);
  void NotePartnerAnswered(uint64_t asked_ms, bool no_word);

 private:
  // 87 without a channel (or its out pointer), 575 before Initialize, each logged under `name`.
  uint32_t RefuseChannelCall(const char* name, const void* channel) const;
  CHAPartnerISCSIChannel* ChooseForFailOver();
  CHAPartnerISCSIChannel* ChooseForRoundRobin();
  void EventProc();
  void Forward(HANotification notification);
  uint32_t RunWaitEventThread();
  uint32_t StopWaitEventThread();

  std::vector<std::unique_ptr<CHAPartnerISCSIChannel>> channels_;
  MRSW_Lock gate_;
  uint32_t initialized_ = 0;
  uint32_t channel_type_ = 0;
  uint32_t manager_id_ = 0;
  uint32_t policy_ = 0;
  std::mutex round_robin_lock_;
  uint32_t round_robin_cursor_ = 0;
  bool no_valid_channel_ = true;  // event thread only
  // A command sent while no channel is valid fails at once, as often as a caller sends.
  RefusalLogLimit no_channel_lines_;
  NotificationThread events_;
  HANotificationSink* partner_node_ = nullptr;
};

}  // namespace duplane
