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
class CChangedBlockTracker;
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
  // Whether the device serves clients now (it is in the mirror and went on with its writes).
  virtual bool ServesClients() const = 0;
  // Whether the device, given the partner's word that it is in step (read at the partner's
  // first link), counted the partner out instead: synchronised by a node the device counts out,
  // it lacks the device's writes since. False for a device without such a rule.
  virtual bool CountsOutWordOfInStepPastOwnWrites(CHAPartnerNode*) { return false; }
  // A partner that may serve on as in step is being counted out: from BeginCountOut the device
  // answers no client write GOOD until EndCountOut, and then not before `word_lapses_at_ms`
  // (monotonic), when the partner has stopped serving on the word this node gave it.
  virtual void BeginCountOut() {}
  virtual void EndCountOut(uint64_t /*word_lapses_at_ms*/) {}

  // What the snapshot synchronisations take from the device: its node type (1 synchronous, 2
  // asynchronous replica), a synchronous snapshot taken on it and its synchronized partners (the
  // device's rules and results), and the switch of client write retransmission for the partner
  // of `priority` announced to the other partners.
  virtual uint32_t node_type() const = 0;
  virtual uint32_t CreateSynchronousSnapshot(uint8_t lun, const std::string& name,
                                             const std::string& description, uint32_t type,
                                             uint32_t vss_implicit, uint32_t creation_time,
                                             uint32_t* sync_id, uint32_t vss_snapshot_id,
                                             uint32_t vss_commit, uint32_t force_traffic_block,
                                             uint32_t ignore_vss) = 0;
  virtual void SendRetransmissionClientTrafficOnOffForPartnerToPartners(uint8_t priority,
                                                                        bool enable) = 0;
  // Switches the device's change tracker (resetting a stopped one with `reset`): 0 also where
  // no tracker is in use, else the failing step's error.
  virtual uint32_t EnableTracking(bool enable, bool reset) = 0;
  // Records, where the device replicates to an asynchronous replica, whether the replica waits
  // for a whole copy that has not ended well (kept across a stop or a kill of this node).
  virtual void MarkReplicaFullCopy(bool /*due*/) {}
  // The tracker a synchronisation task reads the device's regions through: that of an
  // asynchronous replica which keeps region maps over a storage without snapshots (its data is
  // the newest journals over the storage); null for every other device, which reads its storage.
  virtual CChangedBlockTracker* SyncReadTracker() { return nullptr; }
};

}  // namespace duplane
