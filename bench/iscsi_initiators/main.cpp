// bench-iscsi-initiators: IOPS of 4 KiB requests with 32 in flight against one storage node
// (the real daemon on 127.0.0.1 with its demo image), through each initiator stand-in and
// through libiscsi directly; writes against libiscsi's own event loop, reads also against
// iscsi-perf (which only reads); with the ratio of each stand-in to its baseline.
//
//   bench-iscsi-initiators [SECONDS] [IMAGE_MIB]
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench/iscsi_initiators/workloads.h"
#include "platform/os/option_reader.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_folder.h"

namespace {

// iscsi-perf's average IOPS over `seconds` (it reports with carriage returns), or 0.
double IscsiPerfIops(const std::string& url, uint32_t seconds) {
  test_support::ChildProcess perf;
  std::string error;
  // 8 blocks of 512 bytes make the 4 KiB request, and 32 is the number in flight. If the program
  // cannot be started the result is 0, which PrintRatio treats as no baseline.
  if (!perf.Start("/usr/bin/iscsi-perf", {"-m", "32", "-b", "8", "-t", std::to_string(seconds), url}, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 0;
  }
  // The awaited text is not expected to appear, so the wait lasts until the program exits or 30
  // seconds beyond its run time, 35000 ms for a 5 second load.
  perf.WaitForLine("\x01", (seconds + 30) * 1000);  // until it ends
  perf.Stop(SIGTERM);
  std::string output = perf.output();
  double iops = 0;
  // Each report overwrites the one before, so the last average wins; without a report the result
  // stays 0. The 12 is the length of "iops average", and strtod skips the blanks before the
  // number.
  for (size_t at = 0; (at = output.find("iops average", at)) != std::string::npos; ++at) {
    iops = std::strtod(output.c_str() + at + 12, nullptr);
  }
  return iops;
}

// A baseline of 0 prints no line instead of dividing by zero. 30000 against 40000 prints 0.75.
void PrintRatio(const char* what, double value, double baseline) {
  if (baseline > 0) std::printf("  %-34s %.2f\n", what, value / baseline);
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t seconds = 5;
  uint64_t image_mib = 256;
  os::OptionReader reader("bench-iscsi-initiators");
  reader.Operand(os::NumberValue<uint32_t>(&seconds, 1, 3600, "SECONDS"), "how long each load runs").Optional();
  reader.Operand(os::MebibyteValue(&image_mib, 65536, "IMAGE_MIB"), "the demo image's size in MiB").Optional();
  if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;
  // Declared before the node, so on an early return the node object is destroyed before the folder
  // holding its data.
  test_support::TemporaryFolder work("bench-iscsi-initiators");
  test_support::ChildProcess node;
  std::string error;
  // Port 0 leaves the choice of a free port to the system; the iSCSI port chosen is read back from
  // the "ready" line below.
  if (!node.Start(test_support::ProgramFolder() + "/lumivane-storage-service",
                  {"--data", work.Path("node"), "--listen", "127.0.0.1", "--control-port", "0", "--service-port", "0",
                   "--iscsi-port", "0", "--demo-image", std::to_string(image_mib)},
                  &error)) {
    std::fprintf(stderr, "bench-iscsi-initiators: %s\n", error.c_str());
    return 1;
  }
  const auto ready = node.WaitForLine("ready ", 30000);
  const auto demo = node.WaitForLine("demo ", 30000);
  if (!ready || !demo) {
    std::fprintf(stderr, "bench-iscsi-initiators: the storage service did not start:\n%s\n", node.output().c_str());
    return 1;
  }
  bench::LoadSettings settings;
  // 6 is the length of "iscsi=", and atoi stops at the first character that is not a digit.
  settings.port = uint16_t(std::atoi(ready->c_str() + ready->find("iscsi=") + 6));
  // The name runs from behind "target=" to the next blank, or to the end of the line if none
  // follows.
  const size_t target_at = demo->find("target=") + 7;
  settings.target = demo->substr(target_at, demo->find(' ', target_at) - target_at);
  settings.seconds = seconds;
  // 2048 blocks of 512 bytes are one MiB, so the default 256 MiB gives 524288 blocks.
  settings.blocks = image_mib * 2048;

  if (!bench::FillLun(settings, &error)) {
    std::fprintf(stderr, "bench-iscsi-initiators: %s\n", error.c_str());
    return 1;
  }
  struct Figures {
    double carrowend, service, libiscsi;
  } writes{}, reads{};
  for (const bool write : {true, false}) {
    settings.write = write;
    Figures& figures = write ? writes : reads;
    // The three loads run one after another, so they do not compete for the node. They share one
    // error string, which is printed after the last and cleared for the next direction; a message
    // does not end the run.
    figures.libiscsi = bench::LibiscsiIops(settings, &error);
    figures.carrowend = bench::CarrowendIops(settings, &error);
    figures.service = bench::InitiatorServiceIops(settings, work.Path(write ? "initiator-w" : "initiator-r"), &error);
    if (!error.empty()) std::fprintf(stderr, "bench-iscsi-initiators: %s\n", error.c_str());
    error.clear();
  }
  // Has to come before the node is stopped, since iscsi-perf reads from the same target, at LUN 0.
  const double perf = IscsiPerfIops(
      "iscsi://127.0.0.1:" + std::to_string(settings.port) + "/" + settings.target + "/0", seconds);
  node.Stop(SIGTERM);

  std::printf("4 KiB requests, 32 in flight, %u s each, %llu MiB demo image of one storage node:\n", seconds,
              static_cast<unsigned long long>(image_mib));
  std::printf("  writes: Carrowend %.0f IOPS, initiator service %.0f IOPS, libiscsi %.0f IOPS\n", writes.carrowend,
              writes.service, writes.libiscsi);
  std::printf("  reads:  Carrowend %.0f IOPS, initiator service %.0f IOPS, libiscsi %.0f IOPS, iscsi-perf %.0f IOPS\n",
              reads.carrowend, reads.service, reads.libiscsi, perf);
  std::printf("ratios:\n");
  PrintRatio("Carrowend / libiscsi, writes", writes.carrowend, writes.libiscsi);
  PrintRatio("initiator service / libiscsi, writes", writes.service, writes.libiscsi);
  // If iscsi-perf gave no figure, both read ratios are left out while the IOPS above still print.
  PrintRatio("Carrowend / iscsi-perf, reads", reads.carrowend, perf);
  PrintRatio("initiator service / iscsi-perf, reads", reads.service, perf);
  return 0;
}
