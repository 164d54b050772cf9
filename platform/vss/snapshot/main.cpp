// lumivane-vss-snapshot --volume NAME...: takes one snapshot set of the named volumes through the
// registered providers; exits 0 when the set completed, 1 when it did not, 2 for a bad command line.
// It stands in for the machine's disk stack too: the providers' device handles of volumes and
// disks reach their LUNs over iSCSI, and the entries that the coordinator's volume and disk
// tables refuse are printed before the set begins.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/com/runtime.h"
#include "platform/iscsi/disk_pass_through/disk_pass_through.h"
#include "platform/os/device_tables.h"
#include "platform/vss/snapshot/snapshot_set.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: lumivane-vss-snapshot --volume NAME [NAME...] [--volume NAME...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> volumes;
  bool after_option = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--volume") == 0) {
      after_option = true;
    } else if (after_option && argv[i][0] != '-' && argv[i][0] != '\0') {
      volumes.push_back(argv[i]);
    } else {
      std::fprintf(stderr, "lumivane-vss-snapshot: unexpected argument '%s'\n", argv[i]);
      return Usage();
    }
  }
  if (volumes.empty()) return Usage();
  std::vector<std::string> refused;
  os::DeviceTables::Load(os::CoordinatorFolder(), &refused);
  for (const std::string& line : refused) std::printf("device tables: %s\n", line.c_str());
  initiator::InstallDiskPassThrough();
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
    std::fprintf(stderr, "lumivane-vss-snapshot: cannot initialise COM\n");
    return 1;
  }
  const bool completed = vss::RunSnapshotSet(volumes, stdout);
  CoUninitialize();
  return completed ? 0 : 1;
}
