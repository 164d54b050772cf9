// lumivane-vss-agent --snapshot-id N [--match-a N] [--match-b N] [--commit-delay MS]: the
// snapshot agent. Creates the shared block and the progress event, prints "ready", then
// "progress N" whenever the provider sets the progress event; the line "abort" on standard input
// creates the abort event. SIGTERM or SIGINT ends it, removing the block and the events it made.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "platform/os/clock.h"
#include "platform/os/error.h"
#include "platform/os/named_objects.h"
#include "platform/os/option_reader.h"
#include "platform/os/stop_signals.h"
#include "platform/vss/agent/shared_block.h"

namespace {

std::atomic<bool> g_made_abort_event{false};

void Fail(const char* what, const char* name, os::ErrorCode error) {
  std::fprintf(stderr, "lumivane-vss-agent: cannot %s '%s': error %u\n", what, name, error);
}

// Reads commands from standard input until it ends.
void ReadCommands() {
  for (std::string line; std::getline(std::cin, line);) {
    if (line == "abort") {
      os::NamedEvent abort;
      const os::ErrorCode error = os::NamedEvent::Create(vss::kAbortEventName, true, true, &abort);
      if (error == os::kErrorSuccess) g_made_abort_event = true;
      if (error == os::kErrorSuccess || error == os::kErrorAlreadyExists) {
        std::printf("abort event created\n");
      } else {
        Fail("create", vss::kAbortEventName, error);
      }
    } else if (!line.empty()) {
      std::printf("unknown command '%s'\n", line.c_str());
    }
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::uint32_t> snapshot_id;
  std::uint32_t match_a = 0, match_b = 0, delay = 0;
  os::OptionReader reader("lumivane-vss-agent");
  reader.Option("--snapshot-id", os::NumberValue<std::uint32_t>(&snapshot_id, 0, UINT32_MAX),
                "the snapshot id the agent's block carries")
      .Required();
  reader.Option("--match-a", os::NumberValue<std::uint32_t>(&match_a, 0, UINT32_MAX), "the block's first match word");
  reader.Option("--match-b", os::NumberValue<std::uint32_t>(&match_b, 0, UINT32_MAX), "the block's second match word");
  reader.Option("--commit-delay", os::NumberValue<std::uint32_t>(&delay, 0, UINT32_MAX, "MS"),
                "the commit delay the block carries");
  if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;

  // One agent at a time: the lock is held while it runs and dies with it, so what a killed agent
  // left behind is removed here instead of blocking every later start.
  const std::string lock_path = os::RuntimeFolder() + "/vss-agent.lock";
  mkdir(os::RuntimeFolder().c_str(), 0700);
  const int lock = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) {
    std::fprintf(stderr, "lumivane-vss-agent: another agent is running (lock '%s')\n", lock_path.c_str());
    return 1;
  }
  os::SharedMemory::Remove(vss::kSharedBlockName);
  os::NamedEvent::Remove(vss::kProgressEventName);
  os::NamedEvent::Remove(vss::kAbortEventName);

  os::SharedMemory block;
  os::NamedEvent progress;
  if (const os::ErrorCode error = os::SharedMemory::Create(vss::kSharedBlockName, vss::kSharedBlockSize, &block)) {
    Fail("create", vss::kSharedBlockName, error);
    return 1;
  }
  if (const os::ErrorCode error = os::NamedEvent::Create(vss::kProgressEventName, false, false, &progress)) {
    Fail("create", vss::kProgressEventName, error);
    os::SharedMemory::Remove(vss::kSharedBlockName);
    return 1;
  }
  vss::WriteBlockWord(block.data(), vss::kSnapshotIdOffset, *snapshot_id);
  vss::WriteBlockWord(block.data(), vss::kMatchAOffset, match_a);
  vss::WriteBlockWord(block.data(), vss::kMatchBOffset, match_b);
  vss::WriteBlockWord(block.data(), vss::kCommitDelayOffset, delay);

  // Before the threads, which inherit the mask: the stop reaches the waiting thread alone, which
  // says who sent it and wakes the main loop.
  const os::StopSignals stop_signals;
  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    std::fprintf(stderr, "lumivane-vss-agent: %s\n", os::StoppingLine(stop_signals.Wait()).c_str());
    stop = true;
    progress.Set();
  });
  std::thread(&ReadCommands).detach();

  std::printf("ready snapshot-id=%u\n", *snapshot_id);
  std::fflush(stdout);
  while (!stop) {
    if (!progress.Wait(os::kInfinite) || stop) continue;
    std::printf("progress %u abort-requested=%u\n", vss::ReadBlockWord(block.data(), vss::kProgressOffset),
                vss::ReadBlockWord(block.data(), vss::kAbortRequestedOffset));
    std::fflush(stdout);
  }
  stopper.join();
  os::SharedMemory::Remove(vss::kSharedBlockName);
  os::NamedEvent::Remove(vss::kProgressEventName);
  if (g_made_abort_event) os::NamedEvent::Remove(vss::kAbortEventName);
  std::printf("stopped\n");
  std::fflush(stdout);
  return 0;
}
