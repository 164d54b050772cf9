// lumivane-mirror-nodes: a mirror to try. Starts two or three storage nodes on loopback (node N
// on 127.1.0.N, standard ports), makes a mirrored device of the given size over all of them,
// runs its initial synchronisation, prints one line per node and "mirror ready" once every node
// takes a client's login, and stops the nodes at SIGTERM or SIGINT. A node killed and started
// again by hand on its folder rejoins.
//
//   lumivane-mirror-nodes [--nodes 2|3] [--size MIB] [--sync clear|asis]
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace {

int Usage(const char* problem) {
  std::fprintf(stderr,
               "lumivane-mirror-nodes: %s\n"
               "usage: lumivane-mirror-nodes [--nodes 2|3] [--size MIB] [--sync clear|asis]\n",
               problem);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  size_t nodes = 2;
  uint64_t size_mib = 64;
  uint32_t sync = test_support::MirrorNodes::kClear;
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
    } else {
      return Usage(("bad option " + option + " " + value).c_str());
    }
  }
  // Every thread inherits this mask, so the signals reach sigwait below and nothing else.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  test_support::MirrorNodes mirror(nodes);
  std::string error;
  if (!mirror.Start(&error) || !mirror.Create(size_mib, &error) ||
      !mirror.Synchronize(sync, std::chrono::seconds(300), &error) ||
      !mirror.WaitServing(std::chrono::seconds(60), &error)) {
    std::fprintf(stderr, "lumivane-mirror-nodes: %s\n", error.c_str());
    return 1;
  }
  for (size_t n = 1; n <= nodes; ++n) {
    const test_support::StorageNode& node = mirror.nodes().node(n);
    std::printf("node %zu portal=%s:%u target=%s lun=0 control=%u pid=%d data=%s\n", n,
                node.address.c_str(), static_cast<unsigned>(node.iscsi_port),
                test_support::MirrorNodes::TargetOf(n).c_str(),
                static_cast<unsigned>(node.control_port), static_cast<int>(node.process.pid()),
                node.data_folder.c_str());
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
