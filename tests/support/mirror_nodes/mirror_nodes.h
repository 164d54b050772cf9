// A mirrored device over two or three storage nodes side by side on loopback (StorageNodes:
// node N on 127.B.0.N, standard ports): each node gets the image, a header naming every node
// as its partner (with the automatic synchronisation on unless told otherwise, so that a node
// started again after a stop or a kill comes back in step by itself) and the device on a target of its own at LUN 0,
// through the control protocol as the console sends it, each pair of nodes given a link secret of
// its own as the administrator's tools give it; then the initial synchronisation makes the nodes
// one mirror. Tests, benchmarks and lumivane-mirror-nodes share it. One owner thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <ios>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "tests/support/storage_nodes.h"

class CLVSocket;

namespace test_support {

// The waits of the short fault times (MirrorNodes::FaultTimes::kShort), against the product's:
// a partner that stops answering counts as gone after 4 s instead of 15 (each node's SCSI
// command send time-out); a lost session of a node's initiator service tries its next login at
// most 250 ms after the last instead of up to 30 s; a partner link whose login failed tries
// again after 250 ms instead of 5 s; a node out of step asks for its synchronisation every
// 250 ms instead of every 5 s, and follows it every 250 ms instead of every second. The
// time-out stays well above what a command takes on a loaded machine, so that no partner that
// answers counts as gone.
struct ShortFaultTimes {
  static constexpr uint32_t kScsiSendTimeoutSeconds = 4;
  static constexpr uint32_t kInitiatorRetryLimitMs = 250;
  static constexpr uint32_t kPartnerLoginRetryMs = 250;
  static constexpr uint32_t kAutoSyncCycleMs = 250;
  static constexpr uint32_t kSyncPollMs = 250;
};

class MirrorNodes {
 public:
  // The initial synchronisation's kinds (InitSynchronize's SynchronizationType).
  static constexpr uint32_t kClear = 3;
  static constexpr uint32_t kAsIs = 4;

  // How long the nodes take over a fault and a return: as the product has it, or short for the
  // tests that go through faults and wait for the nodes to decide and come back in step
  // (ShortFaultTimes). A test that measures one of these times keeps the product's; one whose
  // nodes must not decide about a fault before it acts gives its own "--scsi-send-timeout" among
  // the options' arguments, which the short times leave as it is.
  enum class FaultTimes { kProduct, kShort };

  // `count` nodes (2 or 3), none running yet, placed as StorageNodes places them.
  explicit MirrorNodes(size_t count, NodeOptions options = {std::nullopt, {}, 30000},
                       std::vector<NodePlacement> placements = {},
                       FaultTimes times = FaultTimes::kProduct);
  MirrorNodes(size_t count, FaultTimes times);
  ~MirrorNodes();
  MirrorNodes(const MirrorNodes&) = delete;
  MirrorNodes& operator=(const MirrorNodes&) = delete;

  // The mirror plug-in's settings on every node from its next start on (DIR/config/duplane.conf:
  // "transport" msinitiator or internal, "loglevel"), one "name=value" a line, after the short
  // fault times' own. False with `error` when a file cannot be written.
  bool SetPluginSettings(const std::string& lines, std::string* error);
  // The CHAP login and secret each node's header gives its partners from the next Create on
  // (none by default): the settings of the partners' targets as an administrator gives them.
  // The links prove the mirror's link secret instead; the values show in the device
  // information, the secret starred.
  void SetPartnerChap(const std::string& login, const std::string& secret);
  // What the synchronous nodes' images keep for an asynchronous replica: no snapshots of their
  // own, so that node 1's change tracker keeps their writes in journals (in C:\journals, which
  // every node's plug-in is given as a folder for them), or snapshots, whose differences node 1
  // sends.
  enum class SynchronousStorage { kJournals, kSnapshots };
  // From the next start and Create on, node `n` is an asynchronous replica that node 1 feeds;
  // the replica's image keeps the snapshots it receives. False with `error` when a node's
  // settings or folder cannot be made.
  bool SetAsynchronousReplica(size_t n, std::string* error,
                              SynchronousStorage synchronous = SynchronousStorage::kJournals);
  // From the next Create on, node `n` is a heartbeat node: it holds no storage and serves no
  // client, it only takes part in deciding which node goes on serving when links fail. It gets
  // a header of its own (no image) naming its partners, and they know it as a heartbeat node.
  // WaitInStep and WaitLinked look only at the heartbeat links to and from it, and at no
  // synchronisation of it.
  void SetHeartbeatNode(size_t n);
  // From the next Create on, node `n` (the last) stays out of the mirror until Join adds it, as
  // a console's Add Replica does: its image, a header naming every node with the partners' CHAP
  // settings as a console that sees their secrets starred gives them (none), its device, and
  // the request "AddPartner" to node 1 with a description of node `n` for node 1 and for each of
  // node 1's partners, then the administrator's pairing of node 1 with it (its header has that
  // secret alone, as the console's mirror wizard gives it; node 1 introduces it to the others).
  // Until then the waits look at the other nodes alone. Join asks for no synchronisation; false
  // with `error` naming the refused request.
  void SetJoiningNode(size_t n);
  bool Join(uint64_t size_mib, std::string* error);
  // Join's two steps, for a test that stops the new node between them (a node added that has
  // not come up): its image, header and device; then the request "AddPartner" to node 1.
  bool MakeJoiningNode(uint64_t size_mib, std::string* error);
  bool AddJoiningNode(std::string* error);
  // The administrator's pairing of nodes `n` and `k` anew: a new secret of their links to both
  // (a node added back that kept an older header holds one its partners no longer have). False
  // with `error` naming the refused request.
  bool PairAgain(size_t n, size_t k, std::string* error);
  // From the next Create on, every node's device keeps its image's writes in the system's
  // cache (the device's write-back cache, which the mirror turns off while no partner is in
  // step); by default the device has no cache.
  void SetBuffering(bool buffering);
  // From the next Create on, every node's device is added with the ALUA preferred paths
  // `states` ("AluaNodeGroupStates": a digit a node by priority, 0 optimized, 1 not), the same
  // text on every node as the console's wizard gives it; by default none.
  void SetPreferredPaths(std::string states);
  // From the next Create on, every node's image runs its commands on the image module's
  // worker threads, which every device of the node shares, as the management's mirrors do; by
  // default each command runs on the thread that sends it.
  void SetAsynchronousImages(bool asynchronous);
  // From the next Create on, every node's mirrored device stands over a device of the image
  // plug-in on its image (its storage, named "mirror-storage" after the device), as the
  // management's mirrored volumes do; by default the mirrored device opens its image itself.
  void SetStorageDevices(bool layered);
  // Starts every node and logs in to each. False with `error`.
  bool Start(std::string* error);
  // Starts node `n` again on its folder (after Stop or Kill) and logs in to it.
  bool Restart(size_t n, std::string* error);
  // Whether a node that is not in step asks a partner in step for its synchronisation by itself
  // (a node started again comes back) or only when it is told to.
  enum class Resynchronization { kAutomatic, kAsked };
  // The mirrored device of `size_mib` MiB on every node, its partner links made. False with
  // `error` naming the node and the refused request.
  bool Create(uint64_t size_mib, std::string* error,
              Resynchronization resynchronization = Resynchronization::kAutomatic);
  // Another mirrored device `device` of `size_mib` MiB on the same nodes' targets, at the next
  // LUN, its pairs with secrets of their own, after Create: what two mirrored devices on one
  // target are. False with `error` naming the node and the refused request.
  bool CreateAnother(const std::string& device, uint64_t size_mib, std::string* error);
  // The initial synchronisation of `type` asked at node 1, then waits until every node reports
  // itself synchronized and every partner link valid both ways. False with `error`.
  bool Synchronize(uint32_t type, std::chrono::seconds limit, std::string* error);
  // Asks node 1 for the initial synchronisation of `type` and returns: false with `error` when
  // it is refused.
  bool StartSynchronization(uint32_t type, std::string* error, const std::string& device = kDeviceName);
  // Whether every node reports itself synchronized, with valid links to every other partner
  // that it reports synchronized too, asked until it does or `limit` is up; the last
  // description in `*error` otherwise, or that a node has ended. WaitLinked asks for the links
  // alone.
  bool WaitInStep(std::chrono::seconds limit, std::string* error);
  // WaitInStep of the mirrored device `device` (CreateAnother's).
  bool WaitInStepOf(const std::string& device, std::chrono::seconds limit, std::string* error);
  bool WaitLinked(std::chrono::seconds limit, std::string* error);
  // WaitInStep of the nodes `members` alone (in node order), each the others' only partners:
  // a mirror that the other nodes have not joined yet, or have left.
  bool WaitInStep(const std::vector<size_t>& members, std::chrono::seconds limit, std::string* error);
  // Whether every node's target but a heartbeat node's takes a client's iSCSI login, tried until each does or `limit`
  // is up (a node reports itself in step a moment before its restore lets clients in); false
  // with `error` naming the first node that did not.
  bool WaitServing(std::chrono::seconds limit, std::string* error);
  // WaitServing of the nodes `members` alone.
  bool WaitServing(const std::vector<size_t>& members, std::chrono::seconds limit, std::string* error);

  // One protocol line to node `n` on its logged-in connection: the reply's text.
  std::string Line(size_t n, const std::string& line);
  // A control connection of its own to node `n`, logged in as this one's are: another client
  // beside it, which any thread may own while node `n` is not started again. Null with `error`
  // when the node refuses it.
  std::unique_ptr<CLVSocket> Connect(size_t n, std::string* error);
  // One protocol line on `connection`: the reply's text, or "no reply ..." when none came.
  static std::string LineOn(CLVSocket& connection, const std::string& line);
  // The device's fields as node `n` gives them (GetDeviceInfo): "name=value" lines.
  std::string Description(size_t n, const std::string& device = kDeviceName);
  // The value of field `name` in node `n`'s description, empty when it has none.
  std::string DescriptionValue(size_t n, const std::string& name);

  // The last `bytes` of node `n`'s service log (what a failing test shows).
  std::string LogTail(size_t n, size_t bytes = 20000);

  // The target of node `n`'s device, and its image file (none on a heartbeat node).
  static std::string TargetOf(size_t n);
  std::string ImagePath(size_t n, const std::string& device = kDeviceName);
  bool IsHeartbeatNode(size_t n) const { return n == heartbeat_; }
  size_t count() const { return nodes_.count(); }
  StorageNodes& nodes() { return nodes_; }

  static constexpr char kDeviceName[] = "mirror";

 private:
  bool LogIn(size_t n, std::string* error);
  bool WritePluginSettings(const std::string& lines, std::ios::openmode mode, std::string* error);
  // Waits as WaitInStep (WaitLinked without `synchronized`).
  bool WaitForNodes(const std::vector<size_t>& members, std::chrono::seconds limit, bool synchronized,
                    std::string* error, const std::string& device = kDeviceName);
  // The nodes of the mirror: every node but one that has not joined yet.
  std::vector<size_t> Members() const;
  // Node `n`'s image, header naming `members` and device; `partner_secrets`: the header gives
  // the partners the CHAP secret of SetPartnerChap (else none, as after a console's Add Replica).
  // `device` names the device and its image; `lun` is its LUN on every node's target.
  bool MakeNode(size_t n, uint64_t size_mib, Resynchronization resynchronization,
                const std::vector<size_t>& members, bool partner_secrets, std::string* error,
                const std::string& device = kDeviceName, uint32_t lun = 0);

  // The administrator's pairing of node `n` with node `partner` (PairPartnerLinks) with their
  // pair's secret.
  bool Pair(size_t n, size_t partner, std::string* error);
  // The secret of the pair of nodes `n` and `k`, made at its first use: the creation of both
  // carries it.
  const std::string& LinkSecret(const std::string& device, size_t n, size_t k);

  StorageNodes nodes_;
  std::map<std::tuple<std::string, size_t, size_t>, std::string> link_secrets_;  // by device and pair
  uint32_t other_devices_ = 0;  // CreateAnother's devices so far
  std::string fault_settings_;  // the plug-in's lines of the short fault times, or none
  std::string settings_error_;  // why they could not be written
  std::string chap_login_, chap_secret_;
  size_t replica_ = 0;    // the asynchronous replica's node, 0 for none
  SynchronousStorage synchronous_storage_ = SynchronousStorage::kJournals;
  size_t heartbeat_ = 0;  // the heartbeat node, 0 for none
  size_t joining_ = 0;    // the node Join adds, 0 for none
  bool joined_ = false;
  bool buffering_ = false;
  std::string preferred_paths_;
  bool asynchronous_images_ = false;
  bool storage_devices_ = false;
  std::map<size_t, std::unique_ptr<CLVSocket>> connections_;
};

}  // namespace test_support
