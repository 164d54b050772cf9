// What the provider's end-to-end tests share: the coordinator and Snapwright registered in a
// registry folder of the test's own, a runtime folder for the agent's objects, the storage node
// serving the scripted device behind volume E: (disk 1), and the vendor commands it recorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vss/e2e/tests/served_disk.h"
#include "platform/vss/tests/coordinator_fixture.h"
#include "platform/wire/vss/vss_command.h"

namespace snapwright_test {

inline const std::string kVolumeName = std::string("\\\\?\\Volume") + vss_test::kVolumeE + "\\";

std::vector<uint8_t> SignalCdb(uint8_t kind, uint32_t snapshot_id);
std::vector<uint8_t> PrepareCdb(uint8_t kind);
std::vector<uint8_t> ProbeCdb();

class LunTest : public vss_test::CoordinatorTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The vendor commands the disk got, in order.
  std::vector<std::vector<uint8_t>> VendorCommands() const;

  vss_test::ServedDisk disk_{folder_};
};

}  // namespace snapwright_test
