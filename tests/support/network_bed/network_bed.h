// Storage nodes on a network of the test's own, so that links between them can be cut and
// slowed per node pair without touching anything outside the test: each node runs in a network
// namespace of its own, joined by a veth pair to a bridge in one more namespace, and the test
// process reaches the bridge through a veth pair of its own. A node has three addresses there:
// the one clients reach it on, the one its partners' synchronisation links reach it on and the
// one their heartbeat links reach it on, so a cut can take one channel and leave the other.
//
// Cuts are nftables rules on the bridge that drop one direction of one channel between two
// nodes, refusals rules in a node's own namespace that reset its connections to a partner's
// iSCSI port; each carries a time-out in the kernel, so no fault outlives its bound even when the
// test hangs. With a delayed pair, the synchronisation channel of nodes 1 and 2 runs instead
// over tap devices joined by two vde switches and a wirefilter between them, whose delay and
// jitter the test sets; a cut of that channel drops its packets as they leave the node, by the
// same rule in a table of the node's own namespace.
//
// Everything the bed makes is named after the process's LoopbackBlock ("lvfault-bB", the
// uplink "lvfbB", the client network 10.251.B.0/24), so beds of several processes stand side by
// side: it is removed when the bed goes (small disks too), also when a test fails, and a bed
// made later removes what an earlier holder of its block, ended without removing its bed, left
// behind. Root only; Unavailable() says why a bed cannot be made here. One owner thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/loopback_block.h"
#include "tests/support/storage_nodes.h"

namespace test_support {

class NetworkBed {
 public:
  enum class Channel { kSync, kHeartbeat };

  // Why no bed can be made on this machine (not root, no namespaces, a tool missing); empty
  // when one can. Tests skip with it.
  static std::string Unavailable();

  // `count` nodes; with `delayed_pair` (two nodes only) their synchronisation channel runs
  // over the delaying wire. ok() tells whether it was made, error() why not.
  explicit NetworkBed(size_t count, bool delayed_pair = false);
  ~NetworkBed();
  NetworkBed(const NetworkBed&) = delete;
  NetworkBed& operator=(const NetworkBed&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // The placements that start each node in its namespace, listening on all its addresses.
  std::vector<NodePlacement> Placements() const;
  // Node n's namespace name, and its addresses.
  std::string Namespace(size_t n) const;
  static std::string ClientAddress(size_t n);
  std::string ChannelAddress(size_t n, Channel channel) const;

  // Drops the packets node `from` sends node `to` on `channel` until Heal or `limit`,
  // whichever comes first. False with `error` when the rule cannot be added.
  bool Cut(size_t from, size_t to, Channel channel, std::chrono::seconds limit, std::string* error);
  // Cut in both directions.
  bool CutBoth(size_t a, size_t b, Channel channel, std::chrono::seconds limit, std::string* error);
  // Both channels both ways between `a` and `b`.
  bool Partition(size_t a, size_t b, std::chrono::seconds limit, std::string* error);
  // Answers every packet node `from` sends to node `to`'s iSCSI port, on either channel, with a
  // TCP reset until Heal or `limit`: `from`'s links to `to` fail at once (as when `to`'s
  // service is gone), while `to`'s own links to `from` carry on. False with `error`.
  bool Refuse(size_t from, size_t to, std::chrono::seconds limit, std::string* error);
  // Ends every cut and refusal.
  bool Heal(std::string* error);

  // The delaying wire's one-way delay and its jitter (a delayed pair only). False with `error`.
  bool SetDelay(uint32_t delay_ms, uint32_t jitter_ms, std::string* error);

  // A file system of `mib` MiB (a tmpfs with that size) on `folder`, which a node started
  // afterwards sees; unmounted with the bed. False with `error`.
  bool MountSmallDisk(const std::string& folder, uint32_t mib, std::string* error);
  // The small disk on `folder` given `mib` MiB in all (room made while nodes run on it).
  bool GrowSmallDisk(const std::string& folder, uint32_t mib, std::string* error);

  // Runs `command` in node n's namespace: false with `error` holding its output.
  bool RunIn(size_t n, const std::vector<std::string>& command, std::string* error) const;

 private:
  bool Make();
  bool MakeDelayedPair();
  void Remove();

  std::string prefix_;
  size_t count_;
  bool delayed_pair_;
  std::vector<std::unique_ptr<ChildProcess>> wire_;  // the vde switches, then the wirefilter
  std::vector<std::string> mounts_;
  std::string error_;
};

}  // namespace test_support
