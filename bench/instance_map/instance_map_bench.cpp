// Fills an instance map with N volumes keyed as the provider keys its volumes (system class,
// system name, class, device id), finds every one by a fresh key model, then removes the first
// tenth one by one. Prints the seconds of each step for N from 500 to 16000: with an indexed
// map filling and finding grow about linearly with N; each removal still costs a walk of N.

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/cim/framework/instance_map.h"
#include "platform/cim/tests/schema/LVTEST_Volume.h"
#include "platform/os/option_reader.h"

namespace {

using cimple::LVTEST_Volume;

LVTEST_Volume* Volume(int i) {
  auto* volume = LVTEST_Volume::create(false);
  volume->SystemCreationClassName.set("LVTEST_System");
  volume->SystemName.set("storage-node-1.example");
  volume->CreationClassName.set("LVTEST_Volume");
  volume->DeviceID.set(("600A0B8000" + std::to_string(1000000 + i)).c_str());
  return volume;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  // No options: the figures come from fixed sizes.
  os::OptionReader reader("bench_instance_map");
  if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;
  std::printf("%8s %10s %10s %10s\n", "volumes", "insert s", "find s", "remove s");
  for (int count : {500, 1000, 2000, 4000, 16000}) {
    cimple::Instance_Map<LVTEST_Volume> map;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) map.insert(Volume(i));
    const double insert = SecondsSince(start);

    std::vector<LVTEST_Volume*> keys;
    for (int i = 0; i < count; ++i) keys.push_back(Volume(i));
    start = std::chrono::steady_clock::now();
    int found = 0;
    for (LVTEST_Volume* key : keys) found += map.find(key) >= 0 ? 1 : 0;
    const double find = SecondsSince(start);
    for (LVTEST_Volume* key : keys) cimple::destroy(key);

    start = std::chrono::steady_clock::now();
    for (int i = 0; i < count / 10; ++i) map.remove(0);
    const double remove = SecondsSince(start);
    std::printf("%8d %10.4f %10.4f %10.4f%s\n", count, insert, find, remove,
                found == count ? "" : "  (some volumes were not found)");
  }
  return 0;
}
