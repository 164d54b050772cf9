// What a partner node needs of the mirrored device that owns it: the device's own target name
// (the partners know this node by it), its service events, its notification queue, new ids
// for asynchronous tasks, and what a synchronisation of a partner takes from it. The device implements it; a partner node holds it without owning it.
// Called from the node's threads and the senders' callers, so each must be safe on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace duplane {

struct HANotification;
class HA_Traffic_Balancer;
class CHAPartnerNode;

class HAPartnerNodeOwner {
 public:
  virtual ~HAPartnerNodeOwner() = default;
  virtual std::string TargetName() const = 0;
  // Reports service event `code` with its texts.
  virtual int ReportEventA(uint16_t code, const std::vector<std::string>& texts) = 0;
  // Takes a partner node's notification, stamped with the node's id, for the device's thread.
  virtual void AddEventToQueue(const HANotification& notification) = 0;
  virtual uint64_t GetUniqueAsyncTaskID() = 0;
  // The device's balancer, which gives a synchronisation its share of the device's requests.
  virtual HA_Traffic_Balancer* TrafficBalancer() = 0;
  // The time-out of the SCSI commands the device sends to its partners.
  virtual uint32_t ScsiCommandTimeoutSeconds() const = 0;
  // A partner marked shut down: the device that decides failovers by node majority frees the
  // vote the partner held.
  virtual void PartnerShutDown(CHAPartnerNode* partner) = 0;
};

}  // namespace duplane
