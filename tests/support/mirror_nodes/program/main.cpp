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

#include "platform/os/option_reader.h"
#include "tests/support/loopback_block.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"
#include "tests/support/network_bed/network_bed.h"

namespace {

// The largest mirror it makes, in MiB (1 PiB): the images are sparse files.
constexpr uint64_t kMaxSizeMib = uint64_t(1) << 30;

// A number of at most 9 digits, or none.
std::optional<uint32_t> SmallNumber(const std::string& text) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return uint32_t(std::stoul(text));
}

os::OptionValue SyncValue(uint32_t* sync) {
  return {"clear|asis", "clear or asis", "clear", [sync](const std::string& text) {
            if (text != "clear" && text != "asis") return false;
            *sync = text == "clear" ? test_support::MirrorNodes::kClear : test_support::MirrorNodes::kAsIs;
            return true;
          }};
}

// One-way milliseconds and their jitter.
os::OptionValue DelayValue(std::optional<std::pair<uint32_t, uint32_t>>* delay) {
  return {"MS[+JITTER]", "a delay in ms with an optional +JITTER in ms", "", [delay](const std::string& text) {
            const size_t plus = text.find('+');
            const auto ms = SmallNumber(text.substr(0, plus));
            const auto jitter = plus == std::string::npos ? 0u : SmallNumber(text.substr(plus + 1));
            if (!ms || !jitter) return false;
            delay->emplace(*ms, *jitter);
            return true;
          }};
}

// A block number, or none for "auto".
os::OptionValue BlockValue(std::optional<unsigned>* block) {
  return {"B|auto", "a block from 1 to 255 or auto", "1", [block](const std::string& text) {
            const auto number = SmallNumber(text);
            if (text != "auto" && (!number || *number < 1 || *number > 255)) return false;
            *block = text == "auto" ? std::nullopt : std::optional<unsigned>(*number);
            return true;
          }};
}

}  // namespace

int main(int argc, char** argv) {
  size_t nodes = 2;
  uint64_t size_mib = 64;
  uint32_t sync = test_support::MirrorNodes::kClear;
  std::optional<std::pair<uint32_t, uint32_t>> delay;
  size_t heartbeat_node = 0;
  std::optional<unsigned> block = test_support::LoopbackBlock::kPeopleBlock;  // none: auto
  os::OptionReader reader("lumivane-mirror-nodes");
  reader.Option("--nodes", os::NumberValue<size_t>(&nodes, 2, 3, "2|3"), "how many storage nodes the mirror spans");
  reader.Option("--size", os::MebibyteValue(&size_mib, kMaxSizeMib), "the mirrored device's size");
  reader.Option("--sync", SyncValue(&sync), "the initial synchronisation: images cleared, or taken as they are");
  reader.Option("--delay", DelayValue(&delay),
                "run on the network bed (two nodes, root), its link delaying each packet each way")
      .Default("none");
  reader.Option("--heartbeat-node", os::NumberValue<size_t>(&heartbeat_node, 2, 3, "2|3"),
                "of three nodes, this one is a heartbeat node: no storage, no clients")
      .Default("none");
  reader.Option("--block", BlockValue(&block),
                "the loopback block 127.B.0.N of the nodes; auto: a free one of the tests'");
  if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;
  // Node 1 asks for the initial synchronisation, and a heartbeat node needs two nodes with
  // storage beside it.
  if (heartbeat_node != 0 && nodes != 3) return reader.Refuse("option --heartbeat-node takes three nodes");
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
    if (nodes != 2) return reader.Refuse("option --delay takes two nodes");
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
