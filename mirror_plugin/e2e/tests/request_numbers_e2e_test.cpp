// Numbers sent to a running mirror through a node's control port: a value that would wrap past
// its field, a sign or a text that is no number is refused with the field's name, and the
// device's settings stay as they were on both nodes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using test_support::MirrorNodes;

TEST(RequestNumbersThroughTheControlPort, HostileValuesChangeNoSetting) {
  MirrorNodes mirror(2, MirrorNodes::FaultTimes::kShort);
  std::string error;
  ASSERT_TRUE(mirror.Start(&error)) << error;
  ASSERT_TRUE(mirror.Create(4, &error)) << error;
  ASSERT_TRUE(mirror.Synchronize(MirrorNodes::kAsIs, std::chrono::seconds(120), &error)) << error;
  const char* settings[] = {"ha_synch_delay", "ha_sync_traffic_share", "ha_failover_config_type"};
  std::string before[2][3];
  for (size_t n = 1; n <= 2; ++n) {
    for (size_t i = 0; i < 3; ++i) before[n - 1][i] = mirror.DescriptionValue(n, settings[i]);
  }
  const struct {
    const char* line;
    const char* field;
  } hostile[] = {
      {"-SyncTrafficShare:\"4294967396\"", "SyncTrafficShare"},
      {"-SyncTrafficShare:\"50\" -share:\"-1\"", "share"},
      {"-SetDelayForSynchronization:\"-1\"", "SetDelayForSynchronization"},
      {"-SetDelayForSynchronization:\"99999999999999999999\"", "SetDelayForSynchronization"},
      {"-SetFailoverConfType:\"4294967297\"", "SetFailoverConfType"},
      {"-SetFailoverConfType:\"x\"", "SetFailoverConfType"},
      {"-InitSynchronize:\"\" -SynchronizationType:\"4294967298\"", "SynchronizationType"},
      {"-Synchronize:\"\" -SynchronizationType:\"1\" -SnapshotID:\"0x10\"", "SnapshotID"},
      {"-Resize:\"18446744073709551617\"", "Resize"},
      {"-Reserve:\"-4096\"", "Reserve"},
  };
  for (const auto& h : hostile) {
    const std::string reply = mirror.Line(1, std::string("control mirror ") + h.line);
    EXPECT_NE(reply.find(std::string("Failed: invalid value of '") + h.field + "'"), std::string::npos)
        << h.line << ": " << reply;
  }
  for (size_t n = 1; n <= 2; ++n) {
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(mirror.DescriptionValue(n, settings[i]), before[n - 1][i]) << "node " << n << " " << settings[i];
    }
  }
  EXPECT_TRUE(mirror.WaitInStep(std::chrono::seconds(30), &error)) << error;
}

}  // namespace
}  // namespace duplane::e2e
