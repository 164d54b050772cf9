#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mirror_plugin/control/change_partner_chap.h"
#include "mirror_plugin/control/control_requests.h"
#include "mirror_plugin/control/tests/fake_device.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane::testing {
namespace {

class DeviceRequestTest : public ::testing::Test {
 protected:
  ssc::Pairs Ask(const ssc::Pairs& request, uint32_t room = 4096,
                 ssc::Status expected = ssc::kStatusSuccess) {
    std::vector<ssc::NameValuePair> raw;
    for (const auto& [name, value] : request) raw.push_back({name.c_str(), value.c_str()});
    buffer_.assign(room, 0);
    length_ = room;
    EXPECT_EQ(DeviceControlRequest(context_, device_, raw.data(), static_cast<uint32_t>(raw.size()),
                                   buffer_.data(), &length_),
              expected)
        << request[0].first;
    if (expected != ssc::kStatusSuccess) return {};
    auto pairs = ssc::ReadAnswer(buffer_.data(), length_);
    EXPECT_TRUE(pairs);
    return pairs ? *pairs : ssc::Pairs{};
  }

  ImageFolderTable folders_;
  ControlContext context_{&folders_, {}};
  FakeDevice device_;
  std::vector<uint8_t> buffer_;
  uint32_t length_ = 0;
};

TEST_F(DeviceRequestTest, SynchronisationResultsBecomeTheirTexts) {
  struct Case {
    const char* request;
    uint32_t result;
    uint32_t detail;
    const char* text;
  };
  const Case cases[] = {
      {"InitSynchronize", 1, 0, "Completed"},
      {"InitSynchronize", 1, 2,
       "Completed: storage initialization in progress. The nodes initial synchronization will be "
       "started later."},
      {"InitSynchronize", 2, 0, "Pending"},
      {"InitSynchronize", 5, 3, "Failed: storage is invalid."},
      {"InitSynchronize", 5, 9, "Failed: operation cannot be completed."},
      {"Synchronize", 0, 0, "Completed"},
      {"Synchronize", 19, 0, "Failed: storage is read-only(write protected)."},
      {"Synchronize", 1247, 0, "Failed: node already synchronized."},
      {"Synchronize", 4320, 0, "Failed: synchronization failed on the partner side."},
      {"Synchronize", 77, 0, "Failed: internal error."},
  };
  for (const Case& c : cases) {
    device_.result = c.result;
    device_.detail = c.detail;
    EXPECT_EQ(Ask({{c.request, ""}, {"SynchronizationType", "1"}}),
              (ssc::Pairs{{c.request, c.text}}))
        << c.request << " " << c.result;
  }
}

TEST_F(DeviceRequestTest, SnapshotCommandsReportPendingAndFailuresByDetail) {
  device_.result = 997;
  device_.command_id = 42;
  EXPECT_EQ(Ask({{"CreateSnapshot", ""}, {"SnapshotName", "s"}}),
            (ssc::Pairs{{"CreateSnapshot", "Pending: cmdId=42"}}));
  EXPECT_EQ(Ask({{"GetCreateSnapshotCmdStatus", ""}, {"CmdId", "42"}}),
            (ssc::Pairs{{"GetCreateSnapshotCmdStatus", "Pending: cmdId=42"}}));
  device_.result = 1627;
  device_.detail = 170;
  EXPECT_EQ(Ask({{"CreateSnapshot", ""}, {"SnapshotName", "s"}}),
            (ssc::Pairs{{"CreateSnapshot", "Failed: some snapshot operation is in progress."}}));
  EXPECT_EQ(Ask({{"GetCreateSnapshotCmdStatus", ""}, {"CmdId", "42"}}),
            (ssc::Pairs{{"GetCreateSnapshotCmdStatus",
                         "Failed: command was not sent, or command was failed on the partner side."}}));
  device_.detail = 5;
  EXPECT_EQ(Ask({{"GetDeleteSnapshotCmdStatus", ""}, {"CmdId", "1"}}),
            (ssc::Pairs{{"GetDeleteSnapshotCmdStatus",
                         "Failed: Snapshot can't be deleted. Snapshot is needed for partner "
                         "synchronization."}}));
  EXPECT_EQ(Ask({{"MountSnapshot", "10"}}),
            (ssc::Pairs{{"MountSnapshot", "Failed: Mount snapshot (id 0xa) failed."}}));
  // A value longer than its buffer is refused, not cut.
  EXPECT_EQ(Ask({{"CreateSnapshot", ""}, {"SnapshotName", std::string(260, 'n')}}),
            (ssc::Pairs{{"CreateSnapshot", "Failed: operation cannot be completed."}}));
}

TEST_F(DeviceRequestTest, TheSnapshotListAnswersItsPairsOrAGrownLength) {
  device_.snapshots.resize(3);
  device_.snapshots[0] = {7, "first", "one", "1700000000", 0, 1u << 1, 0, 0, 1, 0xFF};  // held here: its priority bit
  device_.snapshots[1] = {8, "second", "", "5", 1, 1u << 2, 31, 2, 0, 40};  // another node's
  Ask({{"GetSnapshotsList", ""}}, 2000, ssc::kStatusBufferTooSmall);
  EXPECT_EQ(length_, 4096u);
  const ssc::Pairs list = Ask({{"GetSnapshotsList", ""}}, 4096);
  const ssc::Pairs first = {{"id", "7"},          {"name", "first"},     {"description", "one"},
                            {"date", "1700000000"}, {"Flags", "0"},      {"Location", "local"},
                            {"type", "1"}};
  ASSERT_GE(list.size(), 7u + 10u);
  EXPECT_EQ(ssc::Pairs(list.begin(), list.begin() + 7), first);
  EXPECT_EQ(ssc::Pairs(list.begin() + 7, list.begin() + 17),
            (ssc::Pairs{{"id", "8"}, {"name", "second"}, {"description", ""}, {"date", "5"},
                        {"Flags", "1"}, {"Location", "remote"}, {"lastErr", "31"}, {"state", "2"},
                        {"Progress", "40"}, {"id", "0"}}));
}

TEST_F(DeviceRequestTest, TheMountOfAllNodesAnswersAStatusInTheRoomItNeeds) {
  device_.result = 997;
  device_.command_id = 77;
  Ask({{"KestrinMountAll", ""}}, 88, ssc::kStatusBufferTooSmall);
  EXPECT_EQ(length_, 89u);
  EXPECT_EQ(Ask({{"KestrinMountAll", ""}}, 89),
            (ssc::Pairs{{"Status", "Pending"}, {"CmdId", "77"}}));
  EXPECT_EQ(Ask({{"GetKestrinMountAllCmdStatus", ""}, {"CmdId", "77"}}, 89),
            (ssc::Pairs{{"Status", "Pending"}}));
  device_.result = 1627;
  device_.detail = 6849;
  EXPECT_EQ(Ask({{"KestrinMountAll", ""}}, 300),
            (ssc::Pairs{{"Status", "Failed: Mount error on the partner node side."}}));
}

TEST_F(DeviceRequestTest, ChapChangesReachTheDeviceAndNeverTheLog) {
  CaptureLogger logger;
  ScopedServiceLogger scoped(&logger);
  const ssc::Pairs request = {{"AuthChapChange", ""},         {"PartnerTargetName", "iqn.p"},
                              {"AuthChapType", "mutualchap"}, {"AuthChapLogin", "me"},
                              {"AuthChapPassword", "pw-1234567890"}, {"AuthMChapName", "you"},
                              {"AuthMChapSecret", "secret-0987654321"}};
  EXPECT_EQ(Ask(request), (ssc::Pairs{{"AuthChapChange", "Completed"}}));
  EXPECT_EQ(device_.chap.type, 2u);
  EXPECT_STREQ(device_.chap.password, "pw-1234567890");
  EXPECT_STREQ(device_.chap.mutual_secret, "secret-0987654321");
  EXPECT_EQ(ChangePartnerAuthChap(&device_, "iqn.p", "Kerberos", "a", "b", "c", "d"), 1630u);
  EXPECT_EQ(ChangePartnerAuthChap(&device_, "iqn.p", "Chap", "a", nullptr, "c", "d"), 87u);
  EXPECT_EQ(ChangePartnerAuthChap(&device_, "iqn.p", "Chap", "a", std::string(300, 'p').c_str(),
                                  "c", "d"),
            87u);
  bool logged_login = false;
  for (const std::string& line : logger.lines()) {
    EXPECT_EQ(line.find("pw-1234567890"), std::string::npos) << line;
    EXPECT_EQ(line.find("secret-0987654321"), std::string::npos) << line;
    if (line.find("login 'me'") != std::string::npos) logged_login = true;
  }
  EXPECT_TRUE(logged_login);
}

TEST_F(DeviceRequestTest, AnOperationsStatusAnswersItsStateAndProgress) {
  const struct {
    const char* id;
    uint32_t result;
    uint32_t detail;
    ssc::Pairs answer;
  } cases[] = {
      {"7", 0, 0, {{"Status", "Completed"}, {"Progress", "100"}}},
      {"7", 997, 0, {{"Status", "Pending"}, {"Progress", "0"}}},
      {"7", 1627, 1168, {{"Status", "Failed: unknown operation ID."}, {"Progress", "0"}}},
      {"7", 1627, 112, {{"Status", "Failed: the operation ended with error 112."}, {"Progress", "0"}}},
      {"7", 5, 0, {{"Status", "Failed: internal error."}, {"Progress", "0"}}},
      // An id that is no number names no task, whatever the device would say.
      {"op1", 0, 0, {{"Status", "Failed: unknown operation ID."}, {"Progress", "0"}}},
      {"", 0, 0, {{"Status", "Failed: unknown operation ID."}, {"Progress", "0"}}},
  };
  for (const auto& c : cases) {
    device_.result = c.result;
    device_.detail = c.detail;
    EXPECT_EQ(Ask({{"GetOperationStatus", c.id}}), c.answer) << c.id << " " << c.result << " " << c.detail;
  }
}

}  // namespace
}  // namespace duplane::testing

namespace duplane::testing {
namespace {

// Every number a device request carries is read whole and within its field: a value that
// would wrap, a sign, a blank, a character that is no digit or an empty value is refused with
// the field's name, and nothing reaches the device. The reading it replaces took 4294967396 as
// 100, 4294967298 as 2, "-1" as 4294967295 and "x" as 0.
TEST_F(DeviceRequestTest, ANumberThatIsNoneOrDoesNotFitItsFieldIsRefusedByName) {
  struct Field {
    ssc::Pairs request;  // the value under test is put where "?" stands
    const char* name;    // the field the refusal names
    bool wide;           // a 64-bit field
  };
  const Field fields[] = {
      {{{"InitSynchronize", ""}, {"SynchronizationType", "?"}}, "SynchronizationType", false},
      {{{"InitSynchronize", ""}, {"SynchronizationType", "3"}, {"AutoMount", "?"}}, "AutoMount", false},
      {{{"Synchronize", ""}, {"SynchronizationType", "?"}}, "SynchronizationType", false},
      {{{"Synchronize", ""}, {"SynchronizationType", "1"}, {"SnapshotID", "?"}}, "SnapshotID", false},
      {{{"SetDelayForSynchronization", "?"}}, "SetDelayForSynchronization", false},
      {{{"SyncTrafficShare", "?"}}, "SyncTrafficShare", false},
      {{{"SyncTrafficShare", "50"}, {"share", "?"}}, "share", false},
      {{{"SetAutoSyncPriority", "?"}}, "SetAutoSyncPriority", false},
      {{{"SetFailoverConfType", "?"}}, "SetFailoverConfType", false},
      {{{"AddRemovePartnerInterface", ""}, {"Action", "add"}, {"PartnerTargetName", "iqn.p"},
        {"ChannelType", "sync"}, {"IP", "127.2.0.2"}, {"Port", "3260"}, {"Priority", "?"}},
       "Priority", false},
      {{{"DeleteTargetDevicesAtPartners", ""}, {"IsDeleteTarget", "?"}}, "IsDeleteTarget", false},
      {{{"DeleteTargetDevicesAtPartners", ""}, {"IsDeleteDevices", "?"}}, "IsDeleteDevices", false},
      {{{"DeleteTargetDevicesAtPartners", ""}, {"StoredData", "?"}}, "StoredData", false},
      {{{"DeleteTargetDevicesAtPartners", ""}, {"ServiceData", "?"}}, "ServiceData", false},
      {{{"Resize", "?"}}, "Resize", true},
      {{{"Reserve", "?"}}, "Reserve", true},
      {{{"SetFlag", "SMISHidden"}, {"FlagValue", "?"}}, "FlagValue", false},
      {{{"DeleteSnapshot", "?"}}, "DeleteSnapshot", false},
      {{{"MountSnapshot", "?"}, {"TargetName", "iqn.t"}}, "MountSnapshot", false},
      {{{"GetCreateSnapshotCmdStatus", ""}, {"CmdId", "?"}}, "CmdId", true},
      {{{"GetDeleteSnapshotCmdStatus", ""}, {"CmdId", "?"}}, "CmdId", true},
      {{{"GetKestrinMountAllCmdStatus", ""}, {"CmdId", "?"}}, "CmdId", true},
  };
  const char* refused_everywhere[] = {"-1", "+1", " 1", "1 ", "1x", "x", "", "0x10", "1.5",
                                      "18446744073709551616", "99999999999999999999999"};
  const char* refused_in_32_bits[] = {"4294967296", "4294967298", "4294967396"};
  for (const Field& field : fields) {
    std::vector<const char*> values(std::begin(refused_everywhere), std::end(refused_everywhere));
    if (!field.wide) values.insert(values.end(), std::begin(refused_in_32_bits), std::end(refused_in_32_bits));
    for (const char* value : values) {
      ssc::Pairs request = field.request;
      for (auto& pair : request) {
        if (pair.second == "?") pair.second = value;
      }
      device_.last_call.clear();
      device_.partners_removal.clear();
      device_.partner_changes.clear();
      EXPECT_EQ(Ask(request),
                (ssc::Pairs{{request[0].first, std::string("Failed: invalid value of '") + field.name + "'."}}))
          << field.name << " = '" << value << "'";
      EXPECT_EQ(device_.last_call, "") << field.name << " = '" << value << "'";
      EXPECT_TRUE(device_.partners_removal.empty()) << field.name << " = '" << value << "'";
      EXPECT_TRUE(device_.partner_changes.empty()) << field.name << " = '" << value << "'";
    }
  }
}

// The snapshot's LUN and type are written in C notation; the LUN takes one byte.
TEST_F(DeviceRequestTest, TheSnapshotsLunAndTypeAreRefusedPastTheirFields) {
  const struct {
    const char* field;
    const char* value;
  } cases[] = {{"VLun", "256"}, {"VLun", "0x100"}, {"VLun", "0400"}, {"VLun", "-1"},
               {"VLun", "0x"},  {"VLun", "08"},    {"SnapshotType", "0x100000000"},
               {"SnapshotType", "4294967297"}, {"SnapshotType", "one"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Ask({{"CreateSnapshot", ""}, {"SnapshotName", "s"}, {c.field, c.value}}),
              (ssc::Pairs{{"CreateSnapshot", std::string("Failed: invalid value of '") + c.field + "'."}}))
        << c.field << " = " << c.value;
  }
  device_.result = 0;
  EXPECT_EQ(Ask({{"CreateSnapshot", ""}, {"SnapshotName", "s"}, {"VLun", "0xFF"}, {"SnapshotType", "0x10"}}),
            (ssc::Pairs{{"CreateSnapshot", "Completed"}}));
}

TEST_F(DeviceRequestTest, TheLargestNumberOfAFieldReachesTheDeviceWhole) {
  EXPECT_EQ(Ask({{"SetDelayForSynchronization", "4294967295"}}).size(), 1u);
  EXPECT_EQ(device_.last_call, "SetSynchronizationDelay(4294967295)");
  Ask({{"Resize", "18446744073709551615"}});
  EXPECT_EQ(device_.last_call, "Resize(18446744073709551615)");
  Ask({{"DeleteTargetDevicesAtPartners", ""}, {"IsDeleteTarget", "4294967295"}, {"IsDeleteDevices", "0"},
       {"StoredData", "007"}});
  EXPECT_EQ(device_.partners_removal, (std::vector<uint32_t>{4294967295u, 0, 7, 0}));
  Ask({{"InitSynchronize", ""}, {"SynchronizationType", "0004"}, {"AutoMount", "1"}});
  EXPECT_EQ(device_.last_call, "InitialSynchronization(4,)");
}

}  // namespace
}  // namespace duplane::testing
