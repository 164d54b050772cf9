// CHAP permissions decide who logs in to a target, each with its own mutual CHAP: the target
// proves itself to an initiator under the peer credentials of the permission that initiator
// logged in under, whatever other permissions cover the target.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/storage_service/e2e/tests/daemon_process.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"

namespace storage_service::e2e {
namespace {

constexpr char kPermittedTarget[] = "iqn.2026-12.local.lumivane:permitted";
constexpr char kAnyInitiator[] = "iqn.2026-12.local.lumivane:any-host";

TEST(ChapPermissionsTest, EachPermissionsPeerProvesTheTargetToItsOwnInitiators) {
  TemporaryFolder folder;
  const std::string target = kPermittedTarget;
  PrepareDataFolder(folder.path(), "permitted.img", 8, "device\tdisk\tVorlanset\tfile\tC:\\permitted.img\n",
                    "target\t" + target + "\tpermitted\tallow\nlun\t" + target + "\t0\tdisk\n");
  // Secrets in the clear, as an older file holds them. The permission of every target comes
  // first, so its peer is the one the target shows initiators of no peer of their own.
  std::ofstream(folder.path() + "/config/permissions.conf")
      << "permission\t1\t\tbob\tbob-secret-12\tall-targets\tall-targets-peer\n"
      << "permission\t2\t" << target << "\tcarol\tcarol-secret-12\tcarols-target\tcarols-target-peer\n"
      << "permission\t3\t" << target << "\tdave\tdave-secret-123\n";
  DaemonProcess daemon;
  std::string error;
  const uint16_t port = daemon.StartReady(LoopbackArguments(folder.path()), &error);
  ASSERT_NE(port, 0) << error;

  using Chap = IscsiSession::Chap;
  const struct Case {
    const char* what;
    Chap chap;
    bool admitted;
  } cases[] = {
      {"the every-target permission with its peer", {"bob", "bob-secret-12", "all-targets", "all-targets-peer"}, true},
      {"the target's permission with its own peer", {"carol", "carol-secret-12", "carols-target", "carols-target-peer"}, true},
      {"the target's permission expecting another permission's peer",
       {"carol", "carol-secret-12", "all-targets", "all-targets-peer"}, false},
      {"the every-target permission expecting the target's permission's peer",
       {"bob", "bob-secret-12", "carols-target", "carols-target-peer"}, false},
      {"a permission without a peer asking for mutual CHAP", {"dave", "dave-secret-123", "all-targets", "all-targets-peer"}, true},
      {"one-way CHAP of the target's permission", {"carol", "carol-secret-12", "", ""}, true},
      {"another permission's secret", {"carol", "bob-secret-12", "", ""}, false},
  };
  for (const Case& c : cases) {
    IscsiSession session;
    EXPECT_EQ(session.Connect(port, kPermittedTarget, kAnyInitiator, &error, &c.chap), c.admitted) << c.what << ": " << error;
  }
  EXPECT_EQ(daemon.Terminate(), 0) << daemon.output();
}

}  // namespace
}  // namespace storage_service::e2e
