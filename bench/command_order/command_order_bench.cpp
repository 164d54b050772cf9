// Places N writes of 1 to 8 blocks at random places of a 256-block region in a device's
// command order, as many initiators with deep queues on a hot region do, then finishes the
// running ones first come first served until none is left. Prints the seconds for N from 1000
// to 16000. Each completion checks only the waiting commands that it held back, in one walk of
// the placed ones; checking every waiting command against all its predecessors instead took
// 32 s for 16000 (1.1 s now), all of it under the device's order lock.

#include <chrono>
#include <cstdio>
#include <deque>
#include <optional>
#include <random>
#include <vector>

#include "platform/os/option_reader.h"
#include "platform/storage_service/plugin_host/command_order.h"

int main(int argc, char** argv) {
  // No options: the figures come from fixed sizes.
  os::OptionReader reader("bench_command_order");
  if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;
  using storage_service::CommandExtent;
  using storage_service::CommandOrder;
  using storage_service::OrderedCommand;
  std::printf("%8s %10s\n", "commands", "settle s");
  for (size_t count : {1000, 2000, 4000, 8000, 16000}) {
    std::mt19937 random(7);
    std::vector<OrderedCommand> commands(count);
    CommandOrder order;
    std::deque<OrderedCommand*> running;
    const auto start = std::chrono::steady_clock::now();
    for (OrderedCommand& command : commands) {
      const uint64_t blocks = 1 + random() % 8;
      command.extent = CommandExtent::Blocks(random() % (256 - blocks + 1), blocks);
      if (order.Arrive(command)) running.push_back(&command);
    }
    std::vector<OrderedCommand*> ready;
    while (!running.empty()) {
      OrderedCommand* done = running.front();
      running.pop_front();
      ready.clear();
      order.Finish(*done, &ready);
      running.insert(running.end(), ready.begin(), ready.end());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%8zu %10.3f%s\n", count, seconds, order.empty() ? "" : "  (commands left over)");
  }
  return 0;
}
