// The device commands over a real plug-in host with the image device: creation with the
// creation keys, description, control requests forwarded to the device's plug-in or to a
// module, removal, and the events they leave in the service's event log.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <latch>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "build_tree_paths.h"
#include "platform/os/clock.h"
#include "platform/os/file_system.h"
#include "platform/iscsi/testing/target_site.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/config/service_config.h"
#include "platform/storage_service/control/command_line.h"
#include "platform/storage_service/control/command_table.h"
#include "platform/storage_service/control/commands/control_store.h"
#include "platform/storage_service/control/commands/event_log.h"
#include "platform/storage_service/control/commands/service_commands.h"
#include "platform/storage_service/control/control_accounts.h"
#include "platform/storage_service/control/commands/tests/commands_fixture.h"
#include "platform/wire/crypto/base64_0b.h"
#include "platform/wire/crypto/crypto_provider.h"

namespace storage_service::control {
namespace {

constexpr char kTarget[] = "iqn.2026-12.local.lumivane:devices";

class DeviceCommandsTest : public CommandsFixture {
 protected:
  static std::string FieldOf(const ControlReply& reply, const std::string& name) {
    for (const auto& [key, value] : reply.fields) {
      if (key == name) return value;
    }
    return "<none>";
  }
  std::string Events() { return Run("list -what:\"events\" -eventUID:\"0xffffffff\"").payload; }
};

TEST_F(DeviceCommandsTest, AnImageDeviceIsMadeDescribedControlledAndRemoved) {
  // The image comes from the module's own request, as the console's "createVorlanset" sends it.
  ControlReply reply = Run("control Vorlanset -CreateImage:\"C:\\d1.img\" -Size:\"4\" -Flat:\"True\"");
  ASSERT_EQ(reply.code, kStatusOk) << reply.description;
  EXPECT_EQ(FieldOf(reply, "CreateImage"), "Completed");

  reply = Run(std::string("add d1 ") + kTarget + " -file:\"C:\\d1.img\" -asyncmode:yes -alias:\"first\"");
  ASSERT_EQ(reply.code, kStatusOk) << reply.description;
  ASSERT_FALSE(reply.fields.empty());
  EXPECT_EQ(reply.fields.front(), (std::pair<std::string, std::string>{"DeviceName", "d1"}));
  EXPECT_EQ(FieldOf(reply, "DeviceType"), "Vorlanset");
  EXPECT_EQ(FieldOf(reply, "TargetName"), kTarget);
  EXPECT_EQ(FieldOf(reply, "state"), "0") << "open and serving";
  EXPECT_EQ(FieldOf(reply, "Size"), std::to_string(4 << 20));
  EXPECT_EQ(FieldOf(reply, "asyncmode"), "yes");
  EXPECT_EQ(FieldOf(reply, "alias"), "<none>") << "the target's alias is no creation key";
  ASSERT_TRUE(config_->Device("d1"));
  ASSERT_TRUE(config_->Target(kTarget));
  EXPECT_EQ(config_->Target(kTarget)->luns.at(0), "d1");
  EXPECT_EQ(config_->Target(kTarget)->alias, "first");
  EXPECT_GT(targetChanges_, 0);

  // Requests the device's plug-in knows come back as its answer pairs.
  reply = Run("control d1 -GetType:\"\"");
  EXPECT_EQ(FieldOf(reply, "Type"), "Vorlanset");
  reply = Run("control d1 -Extend:\"2\"");
  EXPECT_EQ(FieldOf(reply, "Extend"), "Completed");
  reply = Run("control d1 -GetDeviceInfo:\"\"");
  EXPECT_EQ(FieldOf(reply, "Size"), std::to_string(6 << 20));
  // The counters list what they count; a sample of one carries the time asked for.
  reply = Run("list -what:\"PerformanceCounters\"");
  ASSERT_EQ(reply.code, kStatusOk) << reply.description;
  std::vector<uint8_t> list(64);
  list.resize(Base64Decode0b(FieldOf(reply, "Counters"), list.data(), list.size()));
  ASSERT_GT(list.size(), 11u);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(std::string(list.begin() + 11, list.begin() + 11 + list[9]), "Read commands");
  reply = Run("list -what:\"PerformanceCounters\" -params:\"-id:4-time:40\"");
  EXPECT_EQ(FieldOf(reply, "Value"), "0") << "no initiator wrote yet";
  std::vector<uint8_t> sample(16);
  sample.resize(Base64Decode0b(FieldOf(reply, "Sample"), sample.data(), sample.size()));
  EXPECT_EQ(sample, (std::vector<uint8_t>{1, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Run("list -what:\"PerformanceCounters\" -params:\"-id:9-time:0\"").code, 201);
  reply = Run(std::string("list -what:\"targetstatistic\" -target:\"") + kTarget + "\"");
  EXPECT_EQ(FieldOf(reply, "TargetName"), kTarget);
  EXPECT_EQ(FieldOf(reply, "InitiatorName"), "<none>") << "no initiator is logged in";
  reply = Run("control d1 -GetDeviceInfoInXML:\"\"");
  ASSERT_EQ(reply.code, kStatusOk);
  EXPECT_NE(reply.xmlBody.find("<device_info>"), std::string::npos) << reply.xmlBody;
  EXPECT_NE(reply.xmlBody.find("<DataPath>C:\\d1.img</DataPath>"), std::string::npos) << reply.xmlBody;
  // A request it does not know answers the error form naming the request.
  reply = Run("control d1 -GetHADisksInfo:\"\"");
  EXPECT_EQ(reply.code, 101);
  EXPECT_NE(reply.description.find("GetHADisksInfo"), std::string::npos) << reply.description;

  const std::string image = (root_ / "volumes" / "C" / "d1.img").string();
  os::FileInfo info;
  ASSERT_EQ(os::QueryFileInfo(image, &info), os::kErrorSuccess);
  reply = Run("remove d1 -force:yes -StoredData:\"yes\"");
  ASSERT_EQ(reply.code, kStatusOk) << reply.description;
  EXPECT_FALSE(config_->Device("d1"));
  EXPECT_FALSE(host_->FindDevice("d1"));
  EXPECT_TRUE(config_->Target(kTarget)->luns.empty());
  EXPECT_NE(os::QueryFileInfo(image, &info), os::kErrorSuccess) << "the stored data went too";

  const std::string events = Events();
  EXPECT_NE(events.find(";code=269;sev=1;"), std::string::npos) << events;
  EXPECT_NE(events.find(";code=259;sev=1;"), std::string::npos) << events;
  EXPECT_NE(events.find(";code=261;sev=1;"), std::string::npos) << events;
  EXPECT_NE(events.find("msg=d1;" + std::string(kTarget)), std::string::npos) << events;
}

TEST_F(DeviceCommandsTest, RefusalsNameWhatFailed) {
  struct Case {
    const char* line;
    int code;
    const char* named;
  } cases[] = {
      {"add d2 -file:\"C:\\missing.img\"", 201, "d2"},
      {"add d3 -module:\"NoSuchPlugin\" -file:\"C:\\x.img\"", 101, "NoSuchPlugin"},
      {"add \"\" -file:\"C:\\x.img\"", 106, "device name"},
      // A target's device list would take these for two devices each.
      {"add d4,d5 -file:\"C:\\x.img\"", 106, "'d4,d5' is invalid"},
      {"add d4|d5 -file:\"C:\\x.img\"", 106, "'d4|d5' is invalid"},
      {"remove nodisk -force:no", 201, "nodisk"},
      {"control nodisk -GetType:\"\"", 101, "nodisk"},
      {"control Vorlanset -NoSuchRequest:\"\"", 101, "NoSuchRequest"},
      {"control d1", 106, "request"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const ControlReply reply = Run(c.line);
    EXPECT_EQ(reply.code, c.code);
    EXPECT_NE(reply.description.find(c.named), std::string::npos) << reply.description;
  }
  EXPECT_TRUE(config_->Devices().empty());
  EXPECT_NE(Events().find(";code=260;sev=3;time="), std::string::npos) << "a failed creation is an event";
  EXPECT_EQ(Run("login root wrong").code, kStatusCredentialsRefused);
  session_->loggedIn = true;  // a refused login logs the session out
  EXPECT_NE(Events().find(";code=256;sev=2;"), std::string::npos) << "so is a refused login";
  EXPECT_EQ(Events().find("wrong"), std::string::npos) << "without the password";
}

TEST_F(DeviceCommandsTest, EventsAreAskedByDayOrFromAnEventOn) {
  // Noon, so that the local day is 1 January in any time zone within eleven hours of UTC.
  os::ManualClock clock(os::ManualClock::kDefaultStartMilliseconds,
                        os::ManualClock::kDefaultStartUtc + std::chrono::hours(12));
  os::ScopedClockOverride use(clock);
  ASSERT_EQ(Run(std::string("addtarget -name:\"") + kTarget + "-a\"").code, kStatusOk);
  clock.Advance(86400ull * 1000);
  ASSERT_EQ(Run(std::string("addtarget -name:\"") + kTarget + "-b\"").code, kStatusOk);

  const std::string today = Run("list -what:\"events\" -eventUID:\"\"").payload;
  EXPECT_EQ(today.find("-a\r\n"), std::string::npos) << today;
  EXPECT_NE(today.find("UID=2;code=270;sev=1;time=2026-1-2_"), std::string::npos) << today;
  EXPECT_NE(today.find("IntervalBegin=2026-1-2_0:0:0;IntervalEnd=2026-1-2_23:59:59\r\n\r\n"),
            std::string::npos) << today;
  const std::string yesterday = Run("list -what:\"events\" -eventUID:\"-1\"").payload;
  EXPECT_NE(yesterday.find("UID=1;code=270;sev=1;time=2026-1-1_"), std::string::npos) << yesterday;
  EXPECT_EQ(yesterday.find("UID=2;"), std::string::npos) << yesterday;
  const std::string fromFirst = Run("list -what:\"events\" -eventUID:\"1\"").payload;
  EXPECT_NE(fromFirst.find("UID=1;"), std::string::npos) << fromFirst;
  EXPECT_NE(fromFirst.find("UID=2;"), std::string::npos) << fromFirst;
  const std::string fromSecond = Run("list -what:\"events\" -eventUID:\"2\"").payload;
  EXPECT_EQ(fromSecond.find("UID=1;"), std::string::npos) << fromSecond;
  EXPECT_NE(fromSecond.find("UID=2;"), std::string::npos) << fromSecond;
  EXPECT_EQ(Run("list -what:\"events\" -eventUID:\"x1\"").code, kStatusParameterError);
  // Further back by the days asked for; a day back that is no number of days is refused.
  clock.Advance(86400ull * 1000);
  const std::string twoBack = Run("list -what:\"events\" -eventUID:\"-2\"").payload;
  EXPECT_NE(twoBack.find("UID=1;code=270;"), std::string::npos) << twoBack;
  EXPECT_NE(twoBack.find("IntervalBegin=2026-1-1_0:0:0;"), std::string::npos) << twoBack;
  for (const char* refused : {"-", "-0", "-x", "-1x", "-99999999"}) {
    EXPECT_EQ(Run(std::string("list -what:\"events\" -eventUID:\"") + refused + "\"").code, kStatusParameterError)
        << refused;
  }
}

// Days back in a zone with daylight saving time (Central European rules, given as a POSIX rule so
// that no zone database is needed): a day is its calendar day from midnight to midnight, 23 or
// 25 hours long, however many changes lie between it and today.
TEST_F(DeviceCommandsTest, ADayBackIsItsCalendarDayWholeAcrossDaylightSavingChangesAndMonthEnds) {
  const char* saved = std::getenv("TZ");
  const std::string before = saved != nullptr ? saved : "";
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  const auto utc = [](int year, unsigned month, unsigned day, int hour, int minute) {
    return os::UtcTime{std::chrono::sys_days{std::chrono::year{year} / month / day}} + std::chrono::hours(hour) +
           std::chrono::minutes(minute);
  };
  os::ManualClock clock(os::ManualClock::kDefaultStartMilliseconds, utc(2026, 10, 25, 22, 30));
  os::ScopedClockOverride use(clock);
  // 23:30 on the day that is 25 hours long.
  ASSERT_EQ(Run(std::string("addtarget -name:\"") + kTarget + "-late\"").code, kStatusOk);
  struct Case {
    os::UtcTime now;
    const char* asked;
    const char* interval;
  };
  const Case cases[] = {
      // Half past midnight a week after the spring change: the change's own day.
      {utc(2026, 4, 4, 22, 30), "-7", "IntervalBegin=2026-3-29_0:0:0;IntervalEnd=2026-3-29_23:59:59\r\n"},
      {utc(2026, 10, 26, 11, 0), "-1", "IntervalBegin=2026-10-25_0:0:0;IntervalEnd=2026-10-25_23:59:59\r\n"},
      {utc(2026, 3, 1, 11, 0), "-1", "IntervalBegin=2026-2-28_0:0:0;IntervalEnd=2026-2-28_23:59:59\r\n"},
      {utc(2027, 1, 1, 11, 0), "-1", "IntervalBegin=2026-12-31_0:0:0;IntervalEnd=2026-12-31_23:59:59\r\n"},
  };
  for (const Case& c : cases) {
    clock.SetUtc(c.now);
    const std::string day = Run(std::string("list -what:\"events\" -eventUID:\"") + c.asked + "\"").payload;
    EXPECT_NE(day.find(c.interval), std::string::npos) << c.asked << ": " << day;
  }
  clock.SetUtc(utc(2026, 10, 26, 11, 0));
  const std::string longDay = Run("list -what:\"events\" -eventUID:\"-1\"").payload;
  EXPECT_NE(longDay.find("time=2026-10-25_23:30:0;"), std::string::npos) << "its last hour too: " << longDay;
  if (saved != nullptr) {
    setenv("TZ", before.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// A device of another plug-in: its kind is the one its plug-in describes, its control requests
// reach that plug-in with their parameters in order, and an answer larger than the host's
// first buffer arrives whole after the plug-in named the length it needs.
TEST_F(DeviceCommandsTest, RequestsReachAnyPluginByDeviceOrModuleName) {
  std::string error;
  ASSERT_TRUE(host_->LoadPlugin(std::string(LUMIVANE_BINARY_DIR "/lib/StandInPlugin.so"), {}, &error))
      << error;
  ControlReply reply = Run("add m1 -module:\"standin\" -Partner:\"node2\"");
  ASSERT_EQ(reply.code, kStatusOk) << reply.description;
  EXPECT_EQ(FieldOf(reply, "DeviceType"), "StandIn_HA");
  EXPECT_EQ(FieldOf(Run("list -what:\"devices\""), "DeviceType"), "StandIn_HA");
  EXPECT_EQ(config_->Device("m1")->type, "StandIn");

  reply = Run("control m1 -Echo:\"20000\" -Second:\"two\" -Third:\"\"");
  ASSERT_EQ(reply.code, kStatusOk) << reply.description;
  ASSERT_EQ(reply.fields.size(), 3u);
  EXPECT_EQ(reply.fields[0].second, std::string(20000, 'x'));
  EXPECT_EQ(reply.fields[1], (std::pair<std::string, std::string>{"Second", "two"}));
  EXPECT_EQ(reply.fields[2], (std::pair<std::string, std::string>{"Third", ""}));
  reply = Run("control StandIn -Echo:\"3\"");
  EXPECT_EQ(FieldOf(reply, "Echo"), "xxx");
  // The console's transform names a plug-in by its library's name, not by its device type.
  reply = Run("control standinplugin -Echo:\"2\"");
  EXPECT_EQ(FieldOf(reply, "Echo"), "xx");
  reply = Run("control m1 -GetDeviceInfoInXML:\"\"");
  EXPECT_EQ(reply.xmlBody, "<response code=\"200\" ext_code=\"0\"><device_info><partner_nodes/></device_info></response>");
  EXPECT_EQ(Run("remove m1 -force:no").code, kStatusOk);
  EXPECT_FALSE(host_->FindDevice("m1"));
}

TEST(EventLogTest, KeepsOneLinePerEventAndTheNewestRowsAcrossAReopen) {
  os::testing::TempFolder data;
  std::string error;
  auto config = ServiceConfig::Open(data.path(), &error);
  ASSERT_TRUE(config) << error;
  for (int round = 0; round < 2; ++round) {
    auto store = ControlStore::Open(data.path(), &error);
    ASSERT_TRUE(store) << error;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(store->AppendNumbered("rows", "rows", {"r"}, 4, &error), std::to_string(round * 3 + i + 1));
    }
    CommandServices services{*config, *store, data.path(), nullptr, {}};
    RecordEvent(services, EventCode::kDeviceRemoved, EventSeverity::kInformation, "line\r\nbreak");
  }
  auto store = ControlStore::Open(data.path(), &error);
  ASSERT_TRUE(store) << error;
  const auto rows = store->Rows("rows");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows.front(), (ControlStore::Row{"3", "r"}));
  EXPECT_EQ(rows.back(), (ControlStore::Row{"6", "r"}));
  const auto events = store->Rows("events");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events.back()[0], "2");
  EXPECT_EQ(events.back()[4], "line  break");
}

TEST_F(DeviceCommandsTest, SizesThatOverflowInBytesAreRefusedAndLeaveTheImageWhole) {
  // 2^44 MiB is 2^64 bytes: counted in bytes it wraps to nothing, or to less than the image has.
  const char* huge[] = {"17592186044416", "17592186044415", "18446744073709551615"};
  for (const char* size : huge) {
    SCOPED_TRACE(size);
    const std::string image = std::string("C:\\huge").append(size).append(".img");
    const ControlReply reply = Run("control Vorlanset -CreateImage:\"" + image + "\" -Size:\"" + size + "\"");
    EXPECT_NE(FieldOf(reply, "CreateImage"), "Completed");
    EXPECT_FALSE(std::filesystem::exists(root_ / "volumes" / "C" / (std::string("huge") + size + ".img")));
  }
  ASSERT_EQ(FieldOf(Run("control Vorlanset -CreateImage:\"C:\\d1.img\" -Size:\"4\""), "CreateImage"), "Completed");
  ASSERT_EQ(Run(std::string("add d1 ") + kTarget + " -file:\"C:\\d1.img\"").code, kStatusOk);
  for (const char* size : huge) {
    SCOPED_TRACE(size);
    EXPECT_NE(FieldOf(Run(std::string("control d1 -Extend:\"") + size + "\""), "Extend"), "Completed");
    EXPECT_EQ(std::filesystem::file_size(root_ / "volumes" / "C" / "d1.img"), 4u << 20);
    EXPECT_EQ(FieldOf(Run("control d1 -GetDeviceInfo:\"\""), "Size"), std::to_string(4 << 20));
  }
}

TEST_F(DeviceCommandsTest, AnImageIsRemovedOnlyInsideTheVolumes) {
  // A folder link inside the volume that leads out of it: the file behind it is no image of ours.
  const std::filesystem::path outside = root_ / "outside";
  std::filesystem::create_directories(outside);
  std::ofstream(outside / "victim.img") << "kept";
  std::filesystem::create_directory_symlink(outside, root_ / "volumes" / "C" / "out");
  const ControlReply reply = Run("control Vorlanset -RemoveImage:\"C:\\out\\victim.img\"");
  EXPECT_NE(FieldOf(reply, "RemoveImage"), "Completed");
  EXPECT_TRUE(std::filesystem::exists(outside / "victim.img"));
  EXPECT_NE(FieldOf(Run("control Vorlanset -CreateImage:\"C:\\out\\new.img\" -Size:\"1\""), "CreateImage"), "Completed");
  EXPECT_FALSE(std::filesystem::exists(outside / "new.img"));
  // Nor does a device open a whole image behind such a link.
  std::filesystem::resize_file((std::ofstream(outside / "disk.img"), outside / "disk.img"), 1 << 20);
  EXPECT_NE(Run("add d9 -file:\"C:\\out\\disk.img\"").code, kStatusOk);
  // A file link inside the volume goes itself; what it points to stays.
  std::filesystem::create_symlink(outside / "victim.img", root_ / "volumes" / "C" / "link.img");
  EXPECT_EQ(FieldOf(Run("control Vorlanset -RemoveImage:\"C:\\link.img\""), "RemoveImage"), "Completed");
  EXPECT_FALSE(std::filesystem::is_symlink(root_ / "volumes" / "C" / "link.img"));
  EXPECT_TRUE(std::filesystem::exists(outside / "victim.img"));
}

TEST_F(DeviceCommandsTest, ThePortalTargetsRequestRefusesWhatNamesNoPortal) {
  const struct {
    const char* options;
    const char* answer;
  } cases[] = {
      {R"(-TargetAdress:"" -port:"3260")", "Failed: no portal address given."},
      {R"(-port:"3260")", "Failed: no portal address given."},
      {R"(-TargetAdress:"127.0.0.1" -port:"0")", "Failed: the portal's port is not a number from 1 to 65535."},
      {R"(-TargetAdress:"127.0.0.1" -port:"65536")", "Failed: the portal's port is not a number from 1 to 65535."},
      {R"(-TargetAdress:"127.0.0.1" -port:"32x")", "Failed: the portal's port is not a number from 1 to 65535."},
      {R"(-TargetAdress:"127.0.0.1")", "Failed: the portal's port is not a number from 1 to 65535."},
  };
  for (const auto& c : cases) {
    const ControlReply reply = Run(std::string("control Vorlanset -GetTargets:\"\" ") + c.options);
    EXPECT_EQ(reply.code, kStatusOk) << c.options;
    EXPECT_EQ(FieldOf(reply, "Query"), c.answer) << c.options;
    EXPECT_EQ(FieldOf(reply, "TargetName"), "<none>") << c.options;
  }
  // Nothing listens on port 1: the reason names the portal.
  const std::string refused = FieldOf(Run(R"(control Vorlanset -GetTargets:"" -TargetAdress:"127.0.0.1" -port:"1")"), "Query");
  EXPECT_EQ(refused.rfind("Failed: cannot list the targets of the portal 127.0.0.1:1: ", 0), 0u) << refused;
}

TEST_F(DeviceCommandsTest, DiscoveriesAtOnceOfOnePortalEachListItsTargets) {
  // Consoles ask at the same time: each discovery is a session of its own at the portal, which
  // would otherwise end the earlier one when the later logs in under the same identity.
  initiator::testing::TargetSite portal;
  std::string error;
  ASSERT_TRUE(portal.Start(&error)) << error;
  const std::string line = R"(control Vorlanset -GetTargets:"" -TargetAdress:"127.0.0.1" -port:")" +
                           std::to_string(portal.port()) + "\"";
  constexpr int kAtOnce = 24;
  std::latch start(kAtOnce);
  std::vector<ControlReply> replies(kAtOnce);
  std::vector<std::thread> askers;
  for (int i = 0; i < kAtOnce; ++i) {
    askers.emplace_back([&, i] {
      ControlSession session(*accounts_, random_, 0);
      session.loggedIn = true;
      const CommandLine command = ParseCommandLine(line);
      start.arrive_and_wait();
      replies[i] = table_.Dispatch(session, command);
    });
  }
  for (std::thread& asker : askers) asker.join();
  for (int i = 0; i < kAtOnce; ++i) {
    EXPECT_EQ(FieldOf(replies[i], "Query"), "Completed") << i;
    std::vector<std::string> names;
    for (const auto& [key, value] : replies[i].fields) {
      if (key == "TargetName") names.push_back(value);
    }
    EXPECT_EQ(names, (std::vector<std::string>{initiator::testing::kChapTarget, initiator::testing::kMutualTarget,
                                               initiator::testing::kOpenTarget}))
        << i;
  }
}

TEST_F(DeviceCommandsTest, AnOptionValueWithQuotesIsStoredWhole) {
  // "set" reads its value from the line's raw text, so quotes in it cut nothing.
  const auto set = Run("set opt = \"a\"b\"");
  EXPECT_EQ(set.code, kStatusOk);
  EXPECT_EQ(FieldOf(set, "Value"), "a\"b") << "the reply carries what was stored";
  EXPECT_EQ(FieldOf(Run("get opt"), "Value"), "a\"b");
  // A command of parsed options still refuses the line rather than take a cut value.
  EXPECT_EQ(Run("eventaction -cmd:\"a\"b\"").code, kStatusSyntaxError);
}

// A device made over another names it as its "storage"; the listing then names the upper one as
// the lower one's "parent" (a "parent" a creator sent is not listed), and the upper one has none.
TEST_F(DeviceCommandsTest, ADeviceStackedOverAnotherIsListedAsThatOnesParent) {
  for (const char* image : {"C:\\lower.img", "C:\\upper.img"}) {
    ASSERT_EQ(Run(std::string("control Vorlanset -CreateImage:\"") + image + "\" -Size:\"4\"").code, kStatusOk);
  }
  ASSERT_EQ(Run("add lower -file:\"C:\\lower.img\" -parent:\"made-up\"").code, kStatusOk);
  ASSERT_EQ(Run(std::string("add upper ") + kTarget + " -file:\"C:\\upper.img\" -storage:\"LOWER\"").code, kStatusOk);
  const ControlReply list = Run("list -what:\"devices\"");
  ASSERT_EQ(list.code, kStatusOk) << list.description;
  // Each record's "parent" fields, by the record's device.
  std::map<std::string, std::vector<std::string>> parents;
  std::string device;
  for (const auto& [name, value] : list.fields) {
    if (name == "DeviceName") device = value;
    if (name == "parent") parents[device].push_back(value);
  }
  EXPECT_EQ(parents["lower"], std::vector<std::string>{"upper"});
  EXPECT_TRUE(parents["upper"].empty());
}

// A client that takes a snapshot by the device alone knows it is taken when the record's last
// snapshot id changes: the record shows the id of the newest snapshot, "0" before the first, the
// one before again once the newest is deleted; a device that keeps no snapshots shows none.
TEST_F(DeviceCommandsTest, TheRecordOfADeviceKeepingSnapshotsShowsItsNewestSnapshotsId) {
  for (const char* image : {"C:\\kept.img", "C:\\plain.img"}) {
    ASSERT_EQ(Run(std::string("control Vorlanset -CreateImage:\"") + image + "\" -Size:\"4\"").code, kStatusOk);
  }
  // A creator's own pair of that name says nothing of the snapshots.
  ASSERT_EQ(Run("add kept -file:\"C:\\kept.img\" -LastSnapshotId:\"77\"").code, kStatusOk);
  ASSERT_EQ(Run("add plain -file:\"C:\\plain.img\" -snapshots:\"no\"").code, kStatusOk);
  const auto listed = [this](const std::string& device) {
    std::vector<std::string> ids;
    std::string current;
    for (const auto& [name, value] : Run("list -what:\"devices\"").fields) {
      if (name == "DeviceName") current = value;
      if (name == "LastSnapshotId" && current == device) ids.push_back(value);
    }
    return ids;
  };
  const auto described = [this] { return FieldOf(Run("control kept -GetDeviceInfo:\"\""), "LastSnapshotId"); };
  const auto take = [this](const char* name) {
    const ControlReply reply = Run(std::string("control kept -CreateSnapshot:\"\" -SnapshotName:\"") + name + "\"");
    ASSERT_EQ(FieldOf(reply, "CreateSnapshot"), "Completed") << reply.description;
  };
  EXPECT_EQ(listed("kept"), std::vector<std::string>{"0"});
  EXPECT_EQ(described(), "0");
  take("first");
  EXPECT_EQ(listed("kept"), std::vector<std::string>{"1"});
  EXPECT_EQ(described(), "1");
  take("second");
  take("third");
  EXPECT_EQ(listed("kept"), std::vector<std::string>{"3"});
  // The newest goes: the one before it is the newest again. Deleting an older one changes nothing.
  ASSERT_EQ(FieldOf(Run("control kept -DeleteSnapshot:\"3\""), "DeleteSnapshot"), "Completed");
  EXPECT_EQ(described(), "2");
  ASSERT_EQ(FieldOf(Run("control kept -DeleteSnapshot:\"1\""), "DeleteSnapshot"), "Completed");
  EXPECT_EQ(described(), "2");
  // An id is never given twice: a new snapshot after a deletion has a greater one.
  take("fourth");
  EXPECT_EQ(described(), "4");
  EXPECT_TRUE(listed("plain").empty());

  std::string error;
  ASSERT_TRUE(host_->LoadPlugin(std::string(LUMIVANE_BINARY_DIR "/lib/StandInPlugin.so"), {}, &error)) << error;
  ASSERT_EQ(Run("add m1 -module:\"standin\"").code, kStatusOk);
  EXPECT_TRUE(listed("m1").empty()) << "its plug-in keeps no snapshots";
}

}  // namespace
}  // namespace storage_service::control
