// HANotification: the record of every notification queue between the partner channels, their
// managers, the partner nodes and the device, with the numbers the channels and managers raise;
// and the interface through which a manager hands its notifications on.
#pragma once

#include <cstdint>

namespace duplane {

inline constexpr uint32_t HA_NN_CHANNEL_BECOME_VALID = 1;
inline constexpr uint32_t HA_NN_CHANNEL_BECOME_NOT_VALID = 2;
inline constexpr uint32_t HA_NN_ALL_CHANNELS_BECOME_VALID = 3;
inline constexpr uint32_t HA_NN_ALL_CHANNELS_BECOME_NOT_VALID = 4;
inline constexpr uint32_t HA_NN_FIRST_VALID_CONNECTION_ESTABLISHED = 5;
// A partner node's synchronisation (the argument of 6 is the type) and its tasks' failed reads.
inline constexpr uint32_t HA_NN_PARTNER_NODE_SYNCHRONIZATION_STARTED = 6;
inline constexpr uint32_t HA_NN_PARTNER_NODE_SYNCHRONIZATION_CANCELED = 7;
inline constexpr uint32_t HA_NN_PARTNER_NODE_SYNCHRONIZATION_COMPLETE_SUCCESSFULLY = 8;
inline constexpr uint32_t HA_NN_PARTNER_NODE_SYNCHRONIZATION_COMPLETE_WITH_ERROR = 9;
inline constexpr uint32_t HA_NN_STORAGE_IO_OPERATION_FAILED = 10;
inline constexpr uint32_t HA_NN_CONNECTION_ATTEMPT_AUTH_ERROR = 11;
// (12 was a hand-over of a secret over the link, which no node makes any more; 13 had the event
// thread log the links in again with a new secret, which now happens where the secret is kept.)
// The device's own: hand a partner that came to hold a secret with this node the CHAP settings
// of this node's other partners' targets.
inline constexpr uint32_t HA_NN_HAND_OVER_PARTNER_CHAP = 14;

struct HANotification {
  uint32_t NotifyNumber = 0;
  uint32_t ulChannelId = 0;         // 0 for a notification about a whole manager
  uint32_t ulChannelManagerId = 0;  // stamped by the manager that forwarded it
  uint32_t ulPartnerNodeId = 0;     // stamped by the partner node that passes it on
  uint32_t argument = 0;
  bool operator==(const HANotification&) const = default;
};
static_assert(sizeof(HANotification) == 20);

// What receives a manager's notifications (the partner node). Called on the manager's event
// thread, never under the manager's gate.
class HANotificationSink {
 public:
  virtual ~HANotificationSink() = default;
  virtual void AddEventToQueue(const HANotification& notification) = 0;
  // A channel's probe, sent at `asked_ms` (monotonic), was answered and the partner's channel
  // back to this node is valid too; with `no_word` the partner gives no word that this node is
  // in the mirror (it counts this node out, or its own link here has not answered lately).
  // Called on the channel's thread.
  virtual void NotePartnerAnswered(uint64_t /*asked_ms*/, bool /*no_word*/) {}
};

}  // namespace duplane
