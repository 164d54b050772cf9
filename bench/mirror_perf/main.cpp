// bench-iscsi-load: the libiscsi loads of bench/iscsi_initiators against one LUN: the LUN
// filled once, then 4 KiB writes and 4 KiB reads with 32 in flight for a fixed time each.
// Prints "writes N" and "reads N" (IOPS).
//
//   bench-iscsi-load ADDRESS PORT TARGET LUN BLOCKS SECONDS
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/iscsi_initiators/workloads.h"

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s ADDRESS PORT TARGET LUN BLOCKS SECONDS\n", argv[0]);
    return 2;
  }
  bench::LoadSettings settings;
  settings.address = argv[1];
  settings.port = uint16_t(std::atoi(argv[2]));
  settings.target = argv[3];
  settings.lun = std::strtoull(argv[4], nullptr, 10);
  settings.blocks = std::strtoull(argv[5], nullptr, 10);
  settings.seconds = uint32_t(std::atoi(argv[6]));
  std::string error;
  if (!bench::FillLun(settings, &error)) {
    std::fprintf(stderr, "bench-iscsi-load: %s\n", error.c_str());
    return 1;
  }
  for (const bool write : {true, false}) {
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
