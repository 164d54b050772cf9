// Several storage-service nodes side by side on loopback for multi-node tests: node N (from 1)
// listens on 127.B.0.N of the process's LoopbackBlock with the standard ports (control 3261, service channel 3262, iSCSI
// 3260), or where a placement puts it (the network bed's namespaces), and keeps its state in a
// data folder of its own under one temporary folder. Each node
// is the real daemon, build/bin/lumivane-storage-service, started as a process; a test waits
// for its ready line, may kill -9 it and start it again on the same folder.
//
// The ports are fixed; the block keeps the addresses apart, so groups of different test
// processes run at once. One owner thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/loopback_block.h"
#include "tests/support/temporary_folder.h"

namespace test_support {

// Where a node runs and how it is reached when it is not on 127.B.0.N of the test's own network
// (a node in a network namespace of its own): the address it listens on, the address clients
// reach it on, the addresses its partners' synchronisation and heartbeat links reach it on, and
// the command its daemon's command line runs under (e.g. "ip netns exec NAME").
struct NodePlacement {
  std::string listen_address;
  std::string address;
  std::string sync_address;
  std::string heartbeat_address;
  std::vector<std::string> launcher;
};

struct NodeOptions {
  // Makes sure each node serves a demo image of this size on LUN 0 of a target of its own.
  std::optional<uint64_t> demo_image_mib = 16;
  // More arguments for every node's command line.
  std::vector<std::string> extra_arguments;
  // How long a node may take to print its ready line.
  uint32_t ready_timeout_ms = 30000;
};

struct StorageNode {
  std::string address;      // 127.B.0.N, or its placement's client address
  std::string listen_address;
  std::string sync_address;       // where partners' synchronisation links reach it
  std::string heartbeat_address;  // where partners' heartbeat links reach it
  std::vector<std::string> launcher;
  std::string data_folder;  // DIR of the node
  uint16_t control_port = 0;
  uint16_t service_port = 0;
  uint16_t iscsi_port = 0;
  std::string demo_target;  // the demo target's IQN, when a demo image was asked for
  ChildProcess process;
};

class StorageNodes {
 public:
  inline static constexpr uint16_t kControlPort = 3261;
  inline static constexpr uint16_t kServicePort = 3262;
  inline static constexpr uint16_t kIscsiPort = 3260;

  // Prepares `count` nodes; none runs yet. Node N runs as `placements` says at index N-1; with
  // none, every node listens on 127.B.0.N here and its partners' links reach it there too.
  explicit StorageNodes(size_t count, NodeOptions options = {},
                        std::vector<NodePlacement> placements = {});
  ~StorageNodes();  // stops every node that still runs (kill -9)
  StorageNodes(const StorageNodes&) = delete;
  StorageNodes& operator=(const StorageNodes&) = delete;

  // Starts every node and waits for their ready lines. False with `error` naming the node and
  // what it printed.
  bool StartAll(std::string* error);
  // Starts node n (1 to count()) and waits for its ready line.
  bool Start(size_t n, std::string* error);
  // kill -9 of node n; returns once the process has ended.
  void Kill(size_t n);
  // SIGTERM to node n; its exit status once it has ended.
  int Stop(size_t n);
  // Kill, then Start on the same data folder.
  bool Restart(size_t n, std::string* error);

  size_t count() const { return nodes_.size(); }
  StorageNode& node(size_t n) { return *nodes_.at(n - 1); }
  const std::string& root() const { return root_.path(); }

  // The daemon the nodes run.
  static std::string DaemonPath();
  // "127.B.0.<n>" of the process's block.
  static std::string AddressOf(size_t n);

 private:
  NodeOptions options_;
  TemporaryFolder root_{"storage-nodes"};
  std::vector<std::unique_ptr<StorageNode>> nodes_;
};

}  // namespace test_support
