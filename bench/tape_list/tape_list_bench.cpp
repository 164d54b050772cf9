// Reading a virtual tape library's tapes: a "listtapes" reply with N barcodes in `alltapes`, half
// of them also in `tapesinuse`, and as many "tapesinfo" entries. Prints the time per read for
// each N; the time should grow with N, not with its square.

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "automation/model/records/tape_library.h"
#include "platform/os/option_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Barcode(int n) { return "TAPE" + std::to_string(100000 + n); }

}  // namespace

int main(int argc, char** argv) {
  // No options: the figures come from fixed sizes.
  os::OptionReader reader("bench_tape_list");
  if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;
  for (const int count : {1000, 10000, 50000}) {
    std::string all;
    std::string inUse;
    std::string info;
    for (int n = 0; n < count; ++n) {
      if (n > 0) all += ',';
      all += Barcode(n);
      if (n % 2 == 0) {
        if (!inUse.empty()) inUse += ',';
        inUse += Barcode(n);
        info += "storage," + Barcode(n) + ",LTO5,10 GB,1 TB;";
      }
    }
    const std::string body = "<response><alltapes>" + all + "</alltapes><tapesinuse>" + inUse +
                             "</tapesinuse></response>";
    const int rounds = count >= 50000 ? 3 : 10;
    size_t tapes = 0;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < rounds; ++i) tapes = lumivanex::ParseVirtualTapeList(info, body)->size();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / rounds;
    std::printf("%6d tapes: %9.2f ms per read (%zu tapes listed)\n", count, ms, tapes);
  }
  return 0;
}
