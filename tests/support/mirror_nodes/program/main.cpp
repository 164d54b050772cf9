// lumivane-mirror-nodes: a mirror to try. Starts two or three storage nodes on loopback (node N
// on 127.B.0.N, standard ports; block B is 1 unless --block says another, "auto" a free one of
// the blocks tests take), makes a mirrored device of the given size over all of them,
// runs its initial synchronisation, prints one line per node and "mirror ready" once every node
// takes a client's login, and stops the nodes at SIGTERM or SIGINT. A node killed and started
// again by hand on its folder rejoins. With --delay (two nodes, root) the nodes run on the
// network bed instead, each in a network namespace of its own, their synchronisation link
// through a wire that delays each packet by MS (spread by up to JITTER ms) each way. With
// --heartbeat-node N (2 or 3, of three nodes) node N is a heartbeat node: no storage, no
// clients, a voice when the others lose each other.
//
//   lumivane-mirror-nodes [--nodes 2|3] [--size MIB] [--sync clear|asis] [--delay MS[+JITTER]]
//                         [--heartbeat-node 2|3] [--block B|auto]
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/loopback_block.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"
#include "tests/support/network_bed/network_bed.h"

namespace {

int Usage(const char* problem) {
  std::fprintf(stderr,
               "lumivane-mirror-nodes: %s\n"
               "usage: lumivane-mirror-nodes [--nodes 2|3] [--size MIB] [--sync clear|asis] "
               "[--delay MS[+JITTER]] [--heartbeat-node 2|3] [--block B|auto]\n",
               problem);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  size_t nodes = 2;
  uint64_t size_mib = 64;
  uint32_t sync = test_support::MirrorNodes::kClear;
  std::optional<std::pair<uint32_t, uint32_t>> delay;  // one-way ms and jitter ms
  size_t heartbeat_node = 0;
  std::optional<unsigned> block = test_support::LoopbackBlock::kPeopleBlock;  // none: auto
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return Usage(("no value after " + option).c_str());
    const std::string value = argv[++i];
    if (option == "--nodes" && (value == "2" || value == "3")) {
      nodes = std::stoul(value);
    } else if (option == "--size" && !value.empty() &&
               value.find_first_not_of("0123456789") == std::string::npos && value.size() < 8 &&
               std::stoull(value) > 0) {
      size_mib = std::stoull(value);
    } else if (option == "--sync" && (value == "clear" || value == "asis")) {
      sync = value == "clear" ? test_support::MirrorNodes::kClear : test_support::MirrorNodes::kAsIs;
    } else if (option == "--delay" && !value.empty() && value.size() < 12 &&
               value.find_first_not_of("0123456789+") == std::string::npos && value.front() != '+' &&
               value.find('+') == value.rfind('+') && value.back() != '+') {
      const size_t plus = value.find('+');
      delay.emplace(uint32_t(std::stoul(value.substr(0, plus))),
                    plus == std::string::npos ? 0u : uint32_t(std::stoul(value.substr(plus + 1))));
    } else if (option == "--heartbeat-node" && (value == "2" || value == "3")) {
      heartbeat_node = std::stoul(value);
    } else if (option == "--block" && value == "auto") {
      block.reset();
    } else if (option == "--block" && !value.empty() && value.size() <= 3 &&
               value.find_first_not_of("0123456789") == std::string::npos && std::stoul(value) >= 1 &&
               std::stoul(value) <= 255) {
      block = unsigned(std::stoul(value));
    } else {
      return Usage(("bad option " + option + " " + value).c_str());
    }
  }
  // Node 1 asks for the initial synchronisation, and a heartbeat node needs two nodes with
  // storage beside it.
  if (heartbeat_node != 0 && nodes != 3) return Usage("--heartbeat-node takes three nodes");
  // Every thread inherits this mask, so the signals reach sigwait below and nothing else.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  std::string error;
  if (block && !test_support::LoopbackBlock::Claim(*block, &error)) {
    std::fprintf(stderr, "lumivane-mirror-nodes: %s\n", error.c_str());
    return 1;
  }
  std::unique_ptr<test_support::NetworkBed> bed;
  std::vector<test_support::NodePlacement> placements;
  if (delay) {
    if (nodes != 2) return Usage("--delay takes two nodes");
    if (const std::string unavailable = test_support::NetworkBed::Unavailable(); !unavailable.empty()) {
      std::fprintf(stderr, "lumivane-mirror-nodes: %s\n", unavailable.c_str());
      return 1;
    }
    bed = std::make_unique<test_support::NetworkBed>(nodes, true);
    if (!bed->ok() || !bed->SetDelay(delay->first, delay->second, &error)) {
      std::fprintf(stderr, "lumivane-mirror-nodes: %s\n", bed->ok() ? error.c_str() : bed->error().c_str());
      return 1;
    }
    placements = bed->Placements();
  }
  test_support::MirrorNodes mirror(nodes, {std::nullopt, {}, 30000}, std::move(placements));
  if (heartbeat_node != 0) mirror.SetHeartbeatNode(heartbeat_node);
  if (!mirror.Start(&error) || !mirror.Create(size_mib, &error) ||
      !mirror.Synchronize(sync, std::chrono::seconds(300), &error) ||
      !mirror.WaitServing(std::chrono::seconds(60), &error)) {
    std::fprintf(stderr, "lumivane-mirror-nodes: %s\n", error.c_str());
    return 1;
  }
  for (size_t n = 1; n <= nodes; ++n) {
    const test_support::StorageNode& node = mirror.nodes().node(n);
    std::printf("node %zu portal=%s:%u target=%s lun=0 control=%u pid=%d data=%s%s\n", n,
                node.address.c_str(), static_cast<unsigned>(node.iscsi_port),
                test_support::MirrorNodes::TargetOf(n).c_str(),
                static_cast<unsigned>(node.control_port), static_cast<int>(node.process.pid()),
                node.data_folder.c_str(), mirror.IsHeartbeatNode(n) ? " heartbeat" : "");
  }
  std::printf("mirror ready\n");
  std::fflush(stdout);
  int received = 0;
  sigwait(&stop_signals, &received);
  for (size_t n = 1; n <= nodes; ++n) {
    if (mirror.nodes().node(n).process.IsRunning()) mirror.nodes().Stop(n);
  }
  return 0;
}
