// lumivane-storage-service: one storage node, until SIGTERM or SIGINT.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/storage_service/daemon/command_line.h"
#include "platform/os/crash_report.h"
#include "platform/os/idle_memory_trim.h"
#include "platform/os/large_block_return.h"
#include "platform/os/open_file_limit.h"
#include "platform/os/stop_signals.h"
#include "platform/storage_service/node/storage_node.h"

int main(int argc, char** argv) {
  storage_service::NodeSettings settings;
  if (const std::optional<int> exit_status = storage_service::DaemonOptions(&settings).Read(argc, argv)) {
    return *exit_status;
  }
  // A fault leaves its stack in the node's log folder (beside the service log, listed with
  // it), and on standard error.
  os::InstallCrashReport(settings.data_folder + "/logs/crash.log");
  // Before the node's threads, which inherit the mask: the stop reaches the wait below alone.
  const os::StopSignals stop_signals;
  signal(SIGPIPE, SIG_IGN);  // a peer that goes away is an error on its socket, not a signal
  // The node's disks, their headers, snapshots and logs are its clients' data: what it makes is
  // its own user's alone, whatever mask it was started with.
  umask(077);

  // Each command's data buffer is as large as its client asks: freed, it goes back to the system.
  os::ReturnLargeBlocksToSystem();
  // Images keep their snapshots' files open: the node takes all the open files it may.
  os::RaiseOpenFileLimit();
  storage_service::StorageNode node(settings);
  std::string error;
  if (!node.Start(&error)) {
    std::fprintf(stderr, "lumivane-storage-service: %s\n", error.c_str());
    node.Stop();
    return 1;
  }
  std::printf("ready control=%u service=%u iscsi=%u\n", node.control_port(), node.service_port(),
              node.iscsi_port());
  if (settings.discovery_port) std::printf("discovery port=%u\n", node.discovery_port());
  if (const auto& demo = node.demo()) {
    std::printf("demo target=%s lun=%llu\n", demo->target_name.c_str(),
                static_cast<unsigned long long>(demo->lun));
  }
  std::fflush(stdout);

  // Between the stop signals' checks, a node gone quiet gives back what its bursts left.
  constexpr std::chrono::seconds kTrimCheckPeriod(5);
  os::IdleMemoryTrim trim;
  std::optional<siginfo_t> stop;
  while (!(stop = stop_signals.WaitFor(kTrimCheckPeriod))) trim.Note(os::ProcessCpuTime(), kTrimCheckPeriod);
  node.Stop(os::StoppingLine(*stop));
  std::printf("stopped\n");
  return 0;
}
