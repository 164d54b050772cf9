// bench-iscsi-load: the libiscsi loads of bench/iscsi_initiators against one LUN: the LUN
// filled once (unless --no-fill), its write cache set when asked, then writes and reads (or
// only one of them) with 32 in flight (or --in-flight N) for a fixed time each, 4 KiB in turn
// through the LUN unless told otherwise. Prints "writes N" and "reads N" (IOPS).
//
//   bench-iscsi-load [--request-kib N] [--random] [--write-cache on|off] [--no-fill]
//                    [--in-flight N] [--only writes|reads] ADDRESS PORT TARGET LUN BLOCKS SECONDS
#include <cstdio>
#include <optional>
#include <string>

#include "bench/iscsi_initiators/workloads.h"
#include "platform/os/option_reader.h"

int main(int argc, char** argv) {
  bench::LoadSettings settings;
  os::OptionReader reader("bench-iscsi-load");
  reader.Operand(os::TextValue(&settings.address, "ADDRESS"), "the portal's address");
  reader.Operand(os::PortValue(&settings.port, os::PortZero::kRefused, "PORT"), "the portal's port");
  reader.Operand(os::TextValue(&settings.target, "TARGET"), "the target's name");
  reader.Operand(os::NumberValue<uint64_t>(&settings.lun, 0, 65535, "LUN"), "the LUN");
  reader.Operand(os::NumberValue<uint64_t>(&settings.blocks, 1, UINT64_MAX / 512, "BLOCKS"),
                 "the LUN's 512-byte blocks");
  reader.Operand(os::NumberValue<uint32_t>(&settings.seconds, 1, 3600, "SECONDS"), "how long each load runs");
  uint32_t request_kib = 4;
  reader.Option("--request-kib", os::NumberValue<uint32_t>(&request_kib, 1, 1024, "N"),
                "the size of each request in KiB");
  reader.Flag("--random", &settings.random, "requests at random places (else in turn)");
  std::string write_cache;
  reader.Option("--write-cache",
                os::TextValue(&write_cache, "on|off", "on or off",
                              [](const std::string& value) { return value == "on" || value == "off"; }),
                "set the LUN's write cache (WCE) first");
  bool no_fill = false;
  reader.Flag("--no-fill", &no_fill, "do not write the whole LUN first");
  reader.Option("--in-flight", os::NumberValue<uint32_t>(&settings.in_flight, 1, 256, "N"),
                "the commands in flight at once (default 32)");
  std::string only;
  reader.Option("--only",
                os::TextValue(&only, "writes|reads", "writes or reads",
                              [](const std::string& value) { return value == "writes" || value == "reads"; }),
                "run that load alone");
  if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;
  settings.request_blocks = request_kib * 2;
  std::string error;
  if ((!write_cache.empty() && !bench::SetWriteCache(settings, write_cache == "on", &error)) ||
      (!no_fill && !bench::FillLun(settings, &error))) {
    std::fprintf(stderr, "bench-iscsi-load: %s\n", error.c_str());
    return 1;
  }
  for (const bool write : {true, false}) {
    if (!only.empty() && write != (only == "writes")) continue;
    settings.write = write;
    const double iops = bench::LibiscsiIops(settings, &error);
    if (!error.empty()) {
      std::fprintf(stderr, "bench-iscsi-load: %s\n", error.c_str());
      return 1;
    }
    std::printf("%s %.0f\n", write ? "writes" : "reads", iops);
  }
  return 0;
}
