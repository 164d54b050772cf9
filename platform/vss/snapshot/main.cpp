// lumivane-vss-snapshot --volume NAME...: takes one snapshot set of the named volumes through the
// registered providers; exits 0 when the set completed, 1 when it did not, 2 for a bad command line.
// It stands in for the machine's disk stack too: the providers' device handles of volumes and
// disks reach their LUNs over iSCSI, and the entries that the coordinator's volume and disk
// tables refuse are printed before the set begins.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/runtime.h"
#include "platform/iscsi/disk_pass_through/disk_pass_through.h"
#include "platform/os/device_tables.h"
#include "platform/os/option_reader.h"
#include "platform/vss/snapshot/snapshot_set.h"

int main(int argc, char** argv) {
  std::vector<std::string> volumes;
  os::OptionReader reader("lumivane-vss-snapshot");
  reader.Synopsis({"lumivane-vss-snapshot --volume NAME [NAME...] [--volume NAME...]"});
  reader.Option("--volume", os::TextListValue(&volumes, "NAME"), "the volumes of the snapshot set")
      .GathersValues()
      .Required();
  if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;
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
