// How a session logged in reaches the device plug-ins with every command: the CHAP name the
// login proved, and whether the target proved itself back, as the daemon hands them to a
// plug-in it loads (the stand-in, which reports them on the wire).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "build_tree_paths.h"
#include "platform/storage_service/e2e/tests/daemon_process.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"

namespace storage_service::e2e {
namespace {

constexpr char kChapTarget[] = "iqn.2026-12.local.lumivane:probe-chap";
constexpr char kOpenTarget[] = "iqn.2026-12.local.lumivane:probe-open";
constexpr char kInitiator[] = "iqn.2026-12.local.lumivane:prober";
constexpr char kProbeSecret[] = "probe-secret-12";
constexpr char kProbeTargetSecret[] = "probe-target-34";

TEST(SessionLoginTest, TheCheckedChapNameReachesThePlugin) {
  TemporaryFolder folder;
  const std::string chap = kChapTarget;
  const std::string open = kOpenTarget;
  PrepareDataFolder(folder.path(), "unused.img", 1,
                    "device\tprobe-chap\tStandIn\tnote\tchap\n"
                    "device\tprobe-open\tStandIn\tnote\topen\n",
                    "target\t" + chap + "\tchap\tallow\n" + "lun\t" + chap + "\t0\tprobe-chap\n" +
                        "chap\t" + chap + "\tinitiator\tu\t" + kProbeSecret + "\n" + "chap\t" + chap +
                        "\ttarget\tprobe-target\t" + kProbeTargetSecret + "\n" + "target\t" + open +
                        "\topen\tallow\n" + "lun\t" + open + "\t0\tprobe-open\n");
  DaemonProcess daemon;
  std::string error;
  const uint16_t port = daemon.StartReady(
      LoopbackArguments(folder.path(),
                        {"--plugin", std::string(LUMIVANE_BINARY_DIR) + "/lib/StandInPlugin.so"}),
      &error);
  ASSERT_NE(port, 0) << error;

  using Chap = IscsiSession::Chap;
  struct Case {
    const char* what;
    const char* target;
    std::optional<Chap> chap;
    // Three lines: initiator name, CHAP name, kind of proof. Without CHAP the name line stays but
    // is empty, hence the two newlines in a row in the last case.
    std::string report;
  } cases[] = {
      {"one-way CHAP", kChapTarget, Chap{"u", kProbeSecret, "", ""},
       std::string(kInitiator) + "\nu\none-way\n"},
      {"mutual CHAP", kChapTarget, Chap{"u", kProbeSecret, "probe-target", kProbeTargetSecret},
       std::string(kInitiator) + "\nu\nmutual\n"},
      {"no CHAP", kOpenTarget, std::nullopt, std::string(kInitiator) + "\n\nnone\n"},
  };
  for (const Case& c : cases) {
    IscsiSession session;
    // Fatal, unlike the comparison below: without a session there is nothing to ask, while a wrong
    // report still lets the later cases run.
    ASSERT_TRUE(session.Connect(port, c.target, kInitiator, &error, c.chap ? &*c.chap : nullptr))
        << c.what << ": " << error;
    std::vector<uint8_t> report;
    ASSERT_TRUE(session.ReadCommand({0xC0, 0, 0, 0, 0, 0}, 512, &report)) << c.what;
    // The whole reply is compared, so its length counts too. The one-way report is 33 bytes of
    // initiator name, a newline, "u" and a newline, then "one-way" and a newline: 44 bytes, with
    // no padding up to the 512 asked for.
    EXPECT_EQ(std::string(report.begin(), report.end()), c.report) << c.what;
  }
  EXPECT_EQ(daemon.Terminate(), 0) << daemon.output();
}

}  // namespace
}  // namespace storage_service::e2e
