// The Kestrin mount through the initiator service that each node hosts: asked at node 1 while a
// partner is not in step it is refused; once the nodes are in step every node's initiator logs
// in, persistently, to its own target on the node's address and to the partner's target on the
// partner's heartbeat address, with the targets' CHAP credentials where the targets ask for
// them; the logins come back when a node is killed and started again, a second mount adds
// nothing, and a node's logins are gone once its device is removed, with force or without, or
// once a partner removes its target and devices with their records.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using test_support::MirrorNodes;
using test_support::StorageNodes;

constexpr char kMountLogin[] = "iqn.2026-12.local.lumivane:kestrin-login";
constexpr char kMountSecret[] = "kestrin-secret-1";

std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The records of an initiator state file ("key=value" fields separated by tabs, a record a
// line) that name `target`.
std::vector<std::string> RecordsOf(const std::string& text, const std::string& target) {
  std::vector<std::string> records;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (("\t" + line + "\t").find("\ttarget=" + target + "\t") != std::string::npos) {
      records.push_back("\t" + line + "\t");
    }
  }
  return records;
}

struct Credentials {
  const char* name;
  bool chap;
  const char* removal;  // the options node 1's device is removed with
};

class KestrinMountTest : public ::testing::TestWithParam<Credentials> {
 protected:
  void SetUp() override {
    std::string error;
    if (GetParam().chap) mirror_.SetPartnerChap(kMountLogin, kMountSecret);
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(16, &error)) << error;
    ASSERT_TRUE(mirror_.WaitLinked(std::chrono::seconds(60), &error)) << error << Output();
  }
  std::string Output() {
    std::string text = NodeLogs(mirror_);
    for (size_t n = 1; n <= mirror_.count(); ++n) {
      text += "\nnode " + std::to_string(n) + "'s initiator:\n" + InitiatorLog(n);
    }
    return text;
  }
  std::string Control(size_t n, const std::string& request) {
    return mirror_.Line(n, std::string("control ") + MirrorNodes::kDeviceName + " " + request);
  }
  std::string InitiatorFolder(size_t n) { return mirror_.nodes().node(n).data_folder + "/initiator"; }
  std::string InitiatorLog(size_t n) { return FileText(InitiatorFolder(n) + "/initiator.log"); }
  std::string PersistentLogins(size_t n) {
    return FileText(InitiatorFolder(n) + "/persistent-logins.conf");
  }
  // The status the mount ends with, asked at node 1 until it is no longer pending.
  std::string MountAll() {
    const std::string started = Control(1, "-KestrinMountAll:\"\"");
    std::string status = FieldOf(started, "Status");
    const std::string id = FieldOf(started, "CmdId");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (status == "Pending" && std::chrono::steady_clock::now() < deadline) {
      status = FieldOf(Control(1, "-GetKestrinMountAllCmdStatus:\"\" -CmdId:\"" + id + "\""), "Status");
    }
    return status;
  }
  // Node `n`'s persistent logins to its own target and the partner's, each on that node's
  // address, with the CHAP name the targets ask for; the secret never in the clear.
  void ExpectPersistentLogins(size_t n) {
    const std::string logins = PersistentLogins(n);
    for (size_t k = 1; k <= mirror_.count(); ++k) {
      const std::vector<std::string> records = RecordsOf(logins, MirrorNodes::TargetOf(k));
      ASSERT_EQ(records.size(), 1u) << "node " << n << ", target of node " << k << ":\n" << logins;
      EXPECT_NE(records[0].find("\taddress=" + StorageNodes::AddressOf(k) + "\t"), std::string::npos)
          << records[0];
      EXPECT_NE(records[0].find(GetParam().chap ? std::string("\tusername=") + kMountLogin + "\t"
                                                : std::string("\tusername=\t")),
                std::string::npos)
          << records[0];
    }
    EXPECT_EQ(logins.find(kMountSecret), std::string::npos) << logins;
  }
  // Whether node `n`'s initiator logged in to the target of node `k` after `from` bytes of its log.
  bool LoggedInSince(size_t n, size_t k, size_t from) {
    return InitiatorLog(n).find("session to '" + MirrorNodes::TargetOf(k) + "' at " +
                                    StorageNodes::AddressOf(k) + ":3260 logged in",
                                from) != std::string::npos;
  }
  // The same, waited for up to 60 s: a node's initiator logs in again by itself, trying until
  // the node's own target lets clients in. Between two looks a round trip to the node's
  // control port.
  bool LogsInSince(size_t n, size_t k, size_t from) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!LoggedInSince(n, k, from)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      mirror_.Description(n);
    }
    return true;
  }
  // Removes node `n`'s device with `options`, then expects the node's persistent logins and
  // sessions to every target of the mount gone.
  void RemoveDevice(size_t n, const std::string& options) {
    SCOPED_TRACE("node " + std::to_string(n) + " removed with \"" + options + "\"");
    const size_t before_removal = InitiatorLog(n).size();
    const std::string removed = mirror_.Line(n, std::string("remove ") + MirrorNodes::kDeviceName + options);
    ASSERT_NE(removed.find("200"), std::string::npos) << removed;
    ExpectMountGone(n, before_removal);
  }
  // Node `n`'s target and device removed with their records at the request of its partner
  // `by`, which its node carries out on a thread of its own: waits for the node's logins to go.
  void RemoveAtPartners(size_t by, size_t n) {
    SCOPED_TRACE("node " + std::to_string(n) + " removed by its partner");
    const size_t before_removal = InitiatorLog(n).size();
    const std::string reply = Control(by,
                                      "-DeleteTargetDevicesAtPartners:\"\" -IsDeleteTarget:\"1\" "
                                      "-IsDeleteDevices:\"1\" -StoredData:\"0\" -ServiceData:\"1\"");
    ASSERT_EQ(FieldOf(reply, "DeleteTargetDevicesAtPartners"), "Completed") << reply;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!MountGone(n, before_removal) && std::chrono::steady_clock::now() < deadline) {
      mirror_.Description(n);  // a round trip to the node between two looks
    }
    ExpectMountGone(n, before_removal);
  }
  // Whether node `n` has no persistent login to any target of the mount left and has logged
  // out of each since `log_from` bytes of its initiator's log.
  bool MountGone(size_t n, size_t log_from) {
    for (size_t k = 1; k <= mirror_.count(); ++k) {
      if (!RecordsOf(PersistentLogins(n), MirrorNodes::TargetOf(k)).empty() ||
          InitiatorLog(n).find("session to '" + MirrorNodes::TargetOf(k) + "' logged out", log_from) ==
              std::string::npos) {
        return false;
      }
    }
    return true;
  }
  void ExpectMountGone(size_t n, size_t log_from) {
    for (size_t k = 1; k <= mirror_.count(); ++k) {
      EXPECT_TRUE(RecordsOf(PersistentLogins(n), MirrorNodes::TargetOf(k)).empty()) << PersistentLogins(n);
      EXPECT_NE(InitiatorLog(n).find("session to '" + MirrorNodes::TargetOf(k) + "' logged out", log_from),
                std::string::npos)
          << InitiatorLog(n).substr(log_from);
    }
  }
  MirrorNodes mirror_{2};
};

TEST_P(KestrinMountTest, EveryNodeMountsItsOwnAndItsPartnersTargetsUntilTheDeviceIsRemoved) {
  EXPECT_EQ(MountAll(), "Failed: some node isn't synchronized or connection lost.");
  std::string error;
  ASSERT_TRUE(mirror_.Synchronize(MirrorNodes::kClear, std::chrono::seconds(120), &error))
      << error << Output();
  ASSERT_TRUE(mirror_.WaitServing(std::chrono::seconds(60), &error)) << error << Output();
  if (GetParam().chap) {
    for (size_t n = 1; n <= mirror_.count(); ++n) {
      const std::string reply =
          mirror_.Line(n, "permission -cmd:\"add\" -TargetName:\"" + MirrorNodes::TargetOf(n) +
                              "\" -initiator:\"*\" -chapName:\"" + kMountLogin +
                              "\" -chapSecret:\"" + kMountSecret + "\"");
      ASSERT_NE(reply.find("200"), std::string::npos) << reply;
    }
  }

  ASSERT_EQ(MountAll(), "Completed") << Output();
  for (size_t n = 1; n <= mirror_.count(); ++n) {
    SCOPED_TRACE("node " + std::to_string(n));
    ExpectPersistentLogins(n);
    for (size_t k = 1; k <= mirror_.count(); ++k) EXPECT_TRUE(LoggedInSince(n, k, 0)) << Output();
  }

  // Node 2 killed and started again: its initiator logs in again by itself, the logins stay
  // persistent, and a second mount finds everything in place.
  const size_t before_restart = InitiatorLog(2).size();
  ASSERT_TRUE(mirror_.Restart(2, &error)) << error;
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(120), &error)) << error << Output();
  for (size_t k = 1; k <= mirror_.count(); ++k) EXPECT_TRUE(LogsInSince(2, k, before_restart)) << Output();
  ExpectPersistentLogins(2);
  const size_t before_second = InitiatorLog(2).size();
  ASSERT_EQ(MountAll(), "Completed") << Output();
  EXPECT_EQ(InitiatorLog(2).substr(before_second).find("logged in"), std::string::npos)
      << InitiatorLog(2).substr(before_second);
  EXPECT_EQ(InitiatorLog(2).substr(before_second).find("recorded"), std::string::npos)
      << InitiatorLog(2).substr(before_second);

  // Node 2's target and device removed with their records at node 1's request: node 2's
  // logins are gone, node 1's stay. Node 1's device removed then, with force or without: a
  // removal all the same, so its logins go too.
  RemoveAtPartners(1, 2);
  EXPECT_EQ(RecordsOf(PersistentLogins(1), MirrorNodes::TargetOf(1)).size(), 1u) << PersistentLogins(1);
  RemoveDevice(1, GetParam().removal);
}

INSTANTIATE_TEST_SUITE_P(Credentials, KestrinMountTest,
                         ::testing::Values(Credentials{"WithoutChap", false, " -force:\"yes\""},
                                           Credentials{"WithChap", true, ""}),
                         [](const ::testing::TestParamInfo<Credentials>& credentials) {
                           return std::string(credentials.param.name);
                         });

}  // namespace
}  // namespace duplane::e2e
