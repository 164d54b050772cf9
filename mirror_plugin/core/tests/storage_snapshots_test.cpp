// The storage's snapshots as the mirrored device asks for them, against a scripted storage
// whose control requests answer from the test's function and are recorded.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/ha_storage_device.h"
#include "mirror_plugin/core/tests/snapshot_storage.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"
#include "platform/os/sync.h"
#include "platform/os/waitable.h"
#include "platform/storage_service/plugin_api/pair_codec.h"
#include "platform/storage_service/plugin_api/status.h"

namespace duplane::testing {
namespace {

// Checks how CHAStorageDevice turns snapshot operations into control requests and turns the
// answers into error codes, records and block lists. The device is bound to a record whose
// requests reach storage_script_: its script function picks an answer from the request's pairs,
// and the requests are kept for the test to compare. The first pair names the operation, and in
// several requests its value is the internal id concerned. Snapshot calls work only once the
// metadata counts as initialised, so a test first runs InitializeSnapshotsMetaData or, to skip the
// numbering, sets the flag with SetSnapshotsInitialized.
class StorageSnapshotsTest : public ::testing::Test {
 protected:
  // The module is initialised before the storage is bound, and TearDown closes the storage before
  // it deinitialises the module. When an assertion fails here, googletest skips the test body but
  // still runs TearDown.
  void SetUp() override {
    g_snapshot_storage = &storage_script_;
    ASSERT_EQ(CHADevice::initialize_module(reinterpret_cast<ssc::LoggerObject*>(&storage_script_),
                                           &SnapshotStorageService, &storage_script_,
                                           HA_TRANSPORT_INTERNAL, 0, 0),
              0u);
    record_ = SnapshotStorageRecord(&storage_script_);
    ASSERT_EQ(storage_.InitializeByInterface(&record_), 0u);
  }
  void TearDown() override {
    storage_.Close(0);
    CHADevice::DeinitializeModule();
    g_snapshot_storage = nullptr;
  }
  // The storage answers every list request with `list` and takes every other request.
  void ListAnswers(const ssc::Pairs& list) {
    // The list is captured by value because the script runs long after the caller's temporary is
    // gone. Other requests get their own operation name back with "Completed", which the device
    // reads as success.
    storage_script_.script = [list](const ssc::Pairs& request) {
      if (request[0].first == "GetSnapshotsList") return SnapshotStorageAnswer{list};
      return SnapshotStorageAnswer{{{request[0].first, "Completed"}}};
    };
  }
  // The requests of `name`, in order.
  std::vector<ssc::Pairs> Sent(const char* name) const {
    // The result holds copies, so it stays valid when a test clears the recorded requests for its
    // next case.
    std::vector<ssc::Pairs> sent;
    for (const ssc::Pairs& request : storage_script_.requests) {
      if (request[0].first == name) sent.push_back(request);
    }
    return sent;
  }

  SnapshotStorage storage_script_;
  ssc::StorageDeviceInterface record_{};
  // Declared last so that it is destroyed first, while the record and the script it is bound to
  // still exist.
  CHAStorageDevice storage_;
};

// Until the metadata is initialised each of these calls returns not ready. Initialisation against
// an empty list succeeds, and the same list call then goes through.
TEST_F(StorageSnapshotsTest, EveryOperationWaitsForTheMetadata) {
  ListAnswers(ListOf({}));
  std::vector<SnapshotInformation> list;
  SnapshotInformation record = NewSnapshotInformation();
  uint64_t context = 0;
  std::vector<uint64_t> blocks;
  uint32_t block_size = 0;
  EXPECT_EQ(storage_.GetSnapshotsList(&list, true), os::kErrorNotReady);
  EXPECT_EQ(storage_.DeleteSnapshot(1), os::kErrorNotReady);
  EXPECT_EQ(storage_.DeleteSnapshotBySyncId(1), os::kErrorNotReady);
  EXPECT_EQ(storage_.Revert(1), os::kErrorNotReady);
  EXPECT_EQ(storage_.GetSnapshotInfoBySyncId(1, &record), os::kErrorNotReady);
  EXPECT_EQ(storage_.GetSnapshotsDiff(0, 1, &context, &blocks, &block_size, 0),
            os::kErrorNotReady);
  EXPECT_EQ(storage_.CreateSnapshot(0, 1, "n", "d", 1, 2, 0, nullptr, 0, 0, 0, 0, 0),
            os::kErrorNotReady);
  // The refusals come from the device itself, before the storage is asked anything.
  EXPECT_TRUE(storage_script_.requests.empty());
  EXPECT_EQ(storage_.InitializeSnapshotsMetaData(), 0u);
  EXPECT_TRUE(storage_.GetSnapshotsInitialized());
  EXPECT_EQ(storage_.GetSnapshotsList(&list, true), 0u);
}

// A snapshot whose unique id is 0 gets a new one made of the next sync id and type 1. Counting
// goes on from the last synchronous snapshot: after sync id 9 of type 2, the next two become 10
// and 11. Types 3 and 0xFFFFFFFF do not count, so a list with only the latter starts again at 1.
TEST_F(StorageSnapshotsTest, MetadataNumbersTheSnapshotsWithoutAnIdAfterTheLastSynchronousOne) {
  struct Case {
    const char* what;
    // Each text is "internal id:unique id" as the storage lists it; one without a colon, such as
    // "7", has unique id 0 and is numbered too.
    std::vector<std::string> offsets;
    std::vector<std::string> changes;  // "internal id:unique id" sent, in order
  };
  const Case cases[] = {
      {"an offset without a colon", {"7"}, {"7:" + std::to_string(SnapshotUniqueId(1, 1))}},
      {"only snapshots without an id",
       {"4:0", "5:0", "6:0"},
       {"4:" + std::to_string(SnapshotUniqueId(1, 1)),
        "5:" + std::to_string(SnapshotUniqueId(2, 1)),
        "6:" + std::to_string(SnapshotUniqueId(3, 1))}},
      {"after sync id 9",
       {Offset(3, 9, 2), "8:0", "9:0"},
       {"8:" + std::to_string(SnapshotUniqueId(10, 1)),
        "9:" + std::to_string(SnapshotUniqueId(11, 1))}},
      {"after a snapshot of type 0xFFFFFFFF",
       {Offset(3, 9, 0xFFFFFFFFu), "8:0"},
       {"8:" + std::to_string(SnapshotUniqueId(1, 1))}},
      {"a user snapshot of a later kind does not count", {Offset(3, 9, 2), Offset(4, 12, 3), "5:0"},
       {"5:" + std::to_string(SnapshotUniqueId(10, 1))}},
  };
  for (const Case& c : cases) {
    // Without this, Sent would also return the changes of the earlier cases.
    storage_script_.requests.clear();
    ListAnswers(ListOf(c.offsets));
    // A new device for each case starts with uninitialised metadata, which GetSnapshotsInitialized
    // can then show to have changed.
    CHAStorageDevice fresh;
    ASSERT_EQ(fresh.InitializeByInterface(&record_), 0u);
    EXPECT_EQ(fresh.InitializeSnapshotsMetaData(), 0u) << c.what;
    EXPECT_TRUE(fresh.GetSnapshotsInitialized()) << c.what;
    std::vector<std::string> changes;
    for (const ssc::Pairs& sent : Sent("ChangeSnapshotUID")) {
      // The internal id travels as the value of the operation's own pair, the new unique id in
      // SnapshotUID.
      changes.push_back(sent[0].second + ":" + ValueOf(sent, "SnapshotUID"));
      EXPECT_EQ(ValueOf(sent, "VLun"), "0");
    }
    EXPECT_EQ(changes, c.changes) << c.what;
    fresh.Close(0);
  }
}

// The list is read, but the one change it calls for is refused. The refusal stands in the text of
// the answer's first pair, not in the request's status, and must still fail the whole
// initialisation.
TEST_F(StorageSnapshotsTest, AFailedNumberingLeavesTheMetadataUninitialised) {
  storage_script_.script = [](const ssc::Pairs& request) {
    if (request[0].first == "GetSnapshotsList") return SnapshotStorageAnswer{ListOf({"3:0"})};
    return SnapshotStorageAnswer{{{"ChangeSnapshotUID", "Failed: no such snapshot."}}};
  };
  EXPECT_EQ(storage_.InitializeSnapshotsMetaData(), os::kErrorGenFailure);
  EXPECT_FALSE(storage_.GetSnapshotsInitialized());
}

// An "id" pair opens a new record, so three of them give three records, and the name ahead of the
// first belongs to none. Pair names match whatever their case. The third record has nothing after
// its id and shows the values a record starts with.
TEST_F(StorageSnapshotsTest, TheListIsReadFieldByField) {
  ListAnswers({{"GetSnapshotsList", "Completed"},
               {"name", "before any snapshot"},
               {"id", "0"},
               {"SnapshotOffset", Offset(12, 5, 16)},
               {"name", std::string(300, 'n')},
               {"description", "nightly"},
               {"date", "1766000000"},
               {"state", "-2"},
               {"type", "3"},
               {"lastErr", "4294967295"},
               {"Flags", "2"},
               {"FLAGS", "4"},
               {"SerialId", "0123456789ABCDEF"},
               {"id", "1"},
               {"snapshotoffset", "13"},
               {"SerialId", std::string(20, 'S')},
               {"id", "2"}});
  storage_.SetSnapshotsInitialized(true);
  std::vector<SnapshotInformation> list;
  ASSERT_EQ(storage_.GetSnapshotsList(&list, false), 0u);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].internal_id, 12u);
  EXPECT_EQ(list[0].sync_id, 5u);
  // The type comes from the unique id in SnapshotOffset, 16 here, and not from the pair called
  // "type".
  EXPECT_EQ(list[0].type, 16u);
  // A name of 300 characters is cut to 259, whereas a serial id that is too long is dropped whole.
  EXPECT_EQ(std::string(list[0].name), std::string(259, 'n'));
  EXPECT_STREQ(list[0].description, "nightly");
  EXPECT_STREQ(list[0].creation_time, "1766000000");
  // The state is signed text kept in the status field, hence the cast before the comparison.
  EXPECT_EQ(static_cast<int32_t>(list[0].status), -2);
  // The value of the "type" pair ends up here, apart from the record's type.
  EXPECT_EQ(list[0].reserved, 3u);
  EXPECT_EQ(list[0].error, 0xFFFFFFFFu);
  // Repeated flags pairs are combined, not replaced: 2 and 4 give 6.
  EXPECT_EQ(list[0].flags, 6u);
  EXPECT_STREQ(list[0].serial_id, "0123456789ABCDEF");
  EXPECT_EQ(list[0].final_byte, 255u);
  // An offset without a colon has unique id 0; a serial id of 20 characters is left empty.
  EXPECT_EQ(uint32_t{list[1].internal_id}, 13u);
  EXPECT_EQ(uint32_t{list[1].type}, 0u);
  EXPECT_EQ(uint32_t{list[1].sync_id}, 0u);
  EXPECT_STREQ(list[1].serial_id, "");
  // A new record: type 1, sync id 0, date "0".
  EXPECT_EQ(uint32_t{list[2].type}, 1u);
  EXPECT_EQ(uint32_t{list[2].sync_id}, 0u);
  EXPECT_STREQ(list[2].creation_time, "0");
  const std::vector<ssc::Pairs> sent = Sent("GetSnapshotsList");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(ValueOf(sent[0], "ShowFirstSnapshot"), "yes");
  EXPECT_EQ(ValueOf(sent[0], "IsInternal"), "no");
}

// An answer can name the size it needs, and the device then repeats the request once with a buffer
// that large. A need of 20000 and then none takes two requests and succeeds; 20000 and then 40000
// also takes two, and returns the too-small status with an empty list.
TEST_F(StorageSnapshotsTest, AListTooLargeIsAskedOnceMoreAtTheSizeTheStorageNames) {
  struct Case {
    uint32_t first_need, second_need;
    uint32_t result;
    size_t requests;
  };
  const Case cases[] = {
      {20000, 0, 0, 2},                                        // fits the larger buffer
      {20000, 40000, ssc::kStatusBufferTooSmall, 2},           // a second refusal fails
  };
  storage_.SetSnapshotsInitialized(true);
  for (const Case& c : cases) {
    storage_script_.requests.clear();
    int asked = 0;
    storage_script_.script = [&](const ssc::Pairs&) {
      // The counter tells the first request from the repeat; a need of 0 means that the answer
      // fits.
      const uint32_t need = asked++ == 0 ? c.first_need : c.second_need;
      return SnapshotStorageAnswer{ListOf({Offset(1, 1, 2)}), ssc::kStatusSuccess, need};
    };
    std::vector<SnapshotInformation> list;
    EXPECT_EQ(storage_.GetSnapshotsList(&list, true), c.result);
    EXPECT_EQ(storage_script_.requests.size(), c.requests);
    EXPECT_EQ(list.size(), c.result == 0 ? 1u : 0u);
  }
  // This also replaces the script above, which refers to variables of the finished loop.
  ListAnswers({{"GetSnapshotsList", "Failed: the storage is offline."}});
  std::vector<SnapshotInformation> list;
  EXPECT_EQ(storage_.GetSnapshotsList(&list, true), os::kErrorGenFailure);
}

// The order of the pairs is checked as well as their values. The task id is the sync id and goes
// out for types 1, 2 and 16 but not for 3 and 4. VssSnapshotID is the sync id too, unless a VSS id
// is given: with sync id 5 and VSS id 77 it is "77".
TEST_F(StorageSnapshotsTest, CreationSendsItsPairsInOrder) {
  struct Case {
    uint32_t type;
    uint32_t sync_id, vss_id;
    // "<absent>" is what ValueOf returns for a name the request lacks, so a missing pair and an
    // empty value stay distinct.
    const char* async_task_id;  // "<absent>" when not sent
    const char* vss_snapshot_id;
  };
  const Case cases[] = {
      {1, 5, 0, "5", "5"},  {2, 5, 0, "5", "5"},          {16, 5, 0, "5", "5"},
      {3, 0, 0, "<absent>", "0"}, {4, 5, 0, "<absent>", "5"}, {2, 5, 77, "5", "77"},
  };
  storage_.SetSnapshotsInitialized(true);
  for (const Case& c : cases) {
    storage_script_.requests.clear();
    storage_script_.script = [](const ssc::Pairs&) {
      return SnapshotStorageAnswer{{{"CreateSnapshot", "Completed"}, {"asyncTaskId", "41"}}};
    };
    EXPECT_EQ(storage_.CreateSnapshot(3, 0, "nightly", "every night", c.sync_id, c.type, 1,
                                      nullptr, 1766000000, c.vss_id, 0, 1, 0),
              0u);
    ASSERT_EQ(storage_script_.requests.size(), 1u) << c.type;  // method 0 does not wait
    const ssc::Pairs& sent = storage_script_.requests[0];
    std::vector<std::string> names;
    for (const auto& pair : sent) names.push_back(pair.first);
    // The names are compared letter for letter, including the spelling of "IgroneVSS", since they
    // are what the storage receives.
    std::vector<std::string> expected{"CreateSnapshot", "VLun", "SnapshotName",
                                      "SnapshotDescription", "SnapshotUID", "VssSnapshotID",
                                      "SnapshotCreateAsync", "SerialId", "SnapshotTimestamp",
                                      "ForceCreateAsVSS", "VssSnapshotCommit", "OnlyWithVSS",
                                      "IgroneVSS"};
    // The optional pair comes after the thirteen fixed ones.
    if (std::string(c.async_task_id) != "<absent>") expected.push_back("asyncTaskId");
    EXPECT_EQ(names, expected) << c.type;
    EXPECT_EQ(ValueOf(sent, "asyncTaskId"), c.async_task_id) << c.type;
    EXPECT_EQ(ValueOf(sent, "VssSnapshotID"), c.vss_snapshot_id) << c.type;
    EXPECT_EQ(ValueOf(sent, "SnapshotUID"),
              std::to_string(SnapshotUniqueId(c.sync_id, c.type)));
    EXPECT_EQ(ValueOf(sent, "VLun"), "3");
    EXPECT_EQ(ValueOf(sent, "SnapshotTimestamp"), "1766000000");
    EXPECT_EQ(ValueOf(sent, "ForceCreateAsVSS"), "1");
    EXPECT_EQ(ValueOf(sent, "OnlyWithVSS"), "1");
    EXPECT_EQ(ValueOf(sent, "SnapshotCreateAsync"), "yes");
    // No argument supplies the serial id; the device makes it up, so only its form can be checked:
    // 16 uppercase hexadecimal digits.
    const std::string serial = ValueOf(sent, "SerialId");
    EXPECT_EQ(serial.size(), 16u);
    EXPECT_EQ(serial.find_first_not_of("0123456789ABCDEF"), std::string::npos) << serial;
  }
}

// With method 1 the call waits for the creation by polling its status. A request that fails, or
// whose text is a refusal, ends the call without a poll. Status "0" means done and "2" failed, and
// a poll answer without a Status fails as well. The internal id is filled in only on success.
TEST_F(StorageSnapshotsTest, CreationAnswersByTheStorage) {
  struct Case {
    const char* what;
    // Result of the request itself. It is passed on unchanged, as busy shows, while create_value
    // is the storage's own verdict inside an answered request.
    ssc::Status request_status;
    const char* create_value;
    std::vector<const char*> statuses;  // the creation status polls answer these in turn
    uint32_t result;
    uint32_t internal_id;
  };
  const Case cases[] = {
      {"done at the first poll", 0, "Completed", {"0"}, 0, 71},
      {"busy", os::kErrorBusy, "", {}, os::kErrorBusy, 0},
      {"refused", 0, "Failed: no space for the snapshot.", {}, os::kErrorGenFailure, 0},
      {"a failed creation", 0, "Completed", {"2"}, os::kErrorUnidentifiedError, 0},
      {"a status answer without Status", 0, "Completed", {nullptr}, os::kErrorGenFailure, 0},
  };
  storage_.SetSnapshotsInitialized(true);
  for (const Case& c : cases) {
    size_t poll = 0;
    storage_script_.script = [&](const ssc::Pairs& request) {
      if (request[0].first == "CreateSnapshot") {
        return SnapshotStorageAnswer{
            {{"CreateSnapshot", c.create_value}, {"asyncTaskId", "41"}}, c.request_status};
      }
      // Polls name the task by the id the storage gave in its creation answer, 41, and not by the
      // sync id 9 that the caller passed.
      EXPECT_EQ(ValueOf(request, "asyncTaskId"), "41");
      // A poll beyond those listed throws from at(), and the comparison of poll with the list's
      // size below catches one too few.
      const char* status = c.statuses.at(poll++);
      if (status == nullptr) return SnapshotStorageAnswer{{{"Query", "Completed"}}};
      return SnapshotStorageAnswer{
          {{"Query", "Completed"}, {"Status", status}, {"SnapshotOffset", "71"}}};
    };
    uint32_t internal_id = 0;
    EXPECT_EQ(storage_.CreateSnapshot(0, 1, "n", "d", 9, 2, 0, &internal_id, 0, 0, 0, 0, 0),
              c.result)
        << c.what;
    EXPECT_EQ(internal_id, c.internal_id) << c.what;
    EXPECT_EQ(poll, c.statuses.size()) << c.what;
  }
}

// The first half has the creation poll on its own thread while the test moves a manual clock:
// statuses "1", "1" and "0" take three polls. The second half sets a limit of 1000 and has the
// storage stay busy, so that the call must end by timeout.
TEST_F(StorageSnapshotsTest, CreationPollsWhileTheStorageIsBusyAndGivesUpAtTheLimit) {
  os::ManualClock clock;
  // The override must be in place before the creation starts, or its waits would run on real time.
  os::ScopedClockOverride on_manual(clock);
  storage_.SetSnapshotsInitialized(true);
  std::vector<const char*> statuses{"1", "1", "0"};
  // Atomic because the script counts on the creating thread while the loop below reads the count.
  // The plain variables beside it are read or changed by the test only after the join.
  std::atomic<size_t> poll{0};
  bool keep_running = false;
  storage_script_.script = [&](const ssc::Pairs& request) {
    if (request[0].first == "CreateSnapshot") {
      return SnapshotStorageAnswer{{{"CreateSnapshot", "Completed"}, {"asyncTaskId", "7"}}};
    }
    if (keep_running) {
      // In the second half the creation runs on the test's own thread, so nobody else could move
      // the clock; the script does it while answering.
      clock.Advance(1000);  // each poll finds the limit passed
      ++poll;
      return SnapshotStorageAnswer{{{"Query", "Completed"}, {"Status", "1"}}};
    }
    const char* status = statuses.at(poll.load());
    ++poll;  // after the answer is chosen, so that the test moves time on for this poll only
    return SnapshotStorageAnswer{{{"Query", "Completed"}, {"Status", status}, {"SnapshotOffset", "3"}}};
  };
  uint32_t internal_id = 0;
  uint32_t result = 99;
  os::Event ended(os::EventReset::kManual, false);
  std::thread creating([&] {
    result = storage_.CreateSnapshot(0, 1, "n", "d", 9, 2, 0, &internal_id, 0, 0, 0, 0, 0);
    // Set last, so that the loop below ends when no further sleeper will come.
    ended.Set();
  });
  // Time moves on once per poll: the sleeper seen may be one already woken.
  size_t advanced_after = 0;
  while (clock.AwaitSleepersUnless(1, ended)) {
    // No poll since the last advance means that the sleeper seen has already had its time.
    // Advancing again would move the clock more than once for one poll. Starting from 0, the loop
    // also leaves time alone until the first poll is answered.
    if (poll.load() == advanced_after) continue;
    advanced_after = poll.load();
    clock.Advance(100);
  }
  creating.join();
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(internal_id, 3u);
  EXPECT_EQ(poll, 3u);

  // The limit is lowered only now, so the first half runs under the one the device starts with.
  storage_.SetCreationWaitLimit(1000);
  keep_running = true;
  poll = 0;
  EXPECT_EQ(storage_.CreateSnapshot(0, 1, "n", "d", 9, 2, 0, &internal_id, 0, 0, 0, 0, 0),
            os::kErrorTimeout);
  // The first poll already moves time by 1000, the whole limit, so a second one is never sent.
  EXPECT_EQ(poll, 1u);
}

// Of kind 2, sync ids 10 and 14 are deleted. Sync id 11 is kept because the caller lists it, 12
// because it has flags, and 13 because it is of kind 4. The listed id 99 matches no snapshot and
// does no harm to the result.
TEST_F(StorageSnapshotsTest, DeletionByKindKeepsFlaggedAndListedSnapshots) {
  ListAnswers(ListOf({Offset(1, 10, 2), Offset(2, 11, 2), Offset(3, 12, 2), Offset(4, 13, 4),
                      Offset(5, 14, 2)}));
  // Snapshot 3 carries flags.
  storage_script_.script = [inner = storage_script_.script](const ssc::Pairs& request) {
    SnapshotStorageAnswer answer = inner(request);
    // The position depends on how many pairs ListOf writes for a snapshot: it has to fall among
    // those of the third, ahead of the pair that opens the fourth.
    if (request[0].first == "GetSnapshotsList") answer.pairs.insert(answer.pairs.begin() + 7,
                                                                    {"Flags", "2"});
    return answer;
  };
  storage_.SetSnapshotsInitialized(true);
  EXPECT_EQ(storage_.DeleteSnapshots(2, {11, 99}), 0u);
  std::vector<std::string> deleted;
  for (const ssc::Pairs& sent : Sent("DeleteSnapshot")) deleted.push_back(sent[0].second);
  EXPECT_EQ(deleted, (std::vector<std::string>{"1", "5"}));
}

// Sync id 10 belongs to internal ids 1 and 2, of different types, and the later one is deleted.
// Compare Revert, which takes the first.
TEST_F(StorageSnapshotsTest, DeletionBySyncIdTakesTheLastMatch) {
  ListAnswers(ListOf({Offset(1, 10, 2), Offset(2, 10, 3), Offset(3, 11, 2)}));
  storage_.SetSnapshotsInitialized(true);
  EXPECT_EQ(storage_.DeleteSnapshotBySyncId(10), 0u);
  EXPECT_EQ(storage_.DeleteSnapshotBySyncId(12), os::kErrorNotFound);
  // The lookup of sync id 12 failed before any deletion was sent, so the storage saw only the one
  // for 10.
  ASSERT_EQ(Sent("DeleteSnapshot").size(), 1u);
  EXPECT_EQ(Sent("DeleteSnapshot")[0][0].second, "2");
  storage_script_.script = [](const ssc::Pairs& request) {
    if (request[0].first == "GetSnapshotsList") return SnapshotStorageAnswer{ListOf({Offset(1, 10, 2)})};
    return SnapshotStorageAnswer{{{"DeleteSnapshot", "Failed: the snapshot is in use."}}};
  };
  EXPECT_EQ(storage_.DeleteSnapshotBySyncId(10), os::kErrorGenFailure);
}

// Types 2 and 16 count as synchronous here, 3 and 4 do not. The last synchronous snapshot is
// therefore internal id 2, although later entries have sync ids 11 and 12.
TEST_F(StorageSnapshotsTest, LookupsFindTheNewestSynchronousSnapshot) {
  ListAnswers(ListOf({Offset(1, 10, 2), Offset(2, 11, 16), Offset(3, 11, 3), Offset(4, 12, 4)}));
  storage_.SetSnapshotsInitialized(true);
  SnapshotInformation record = NewSnapshotInformation();
  EXPECT_EQ(storage_.GetLastSynchronousSnapshotInfo(&record), 0u);
  EXPECT_EQ(record.internal_id, 2u);
  EXPECT_EQ(storage_.GetSnapshotInfoBySyncId(10, &record), 0u);
  EXPECT_EQ(record.internal_id, 1u);
  // An id no synchronous snapshot has leaves the record as it was.
  record = NewSnapshotInformation();
  std::strcpy(record.name, "untouched");
  record.internal_id = 0xAB;
  // A miss also returns 0, so the result alone does not tell a caller whether the record was
  // filled; the marks set beforehand show that it was not.
  EXPECT_EQ(storage_.GetSnapshotInfoBySyncId(12, &record), 0u);
  EXPECT_EQ(record.internal_id, 0xABu);
  EXPECT_STREQ(record.name, "untouched");
}

// Sync id 10 is held by internal ids 1 and 3, and the first is reverted to. A refusal by the
// storage gives kErrorFunctionFailed here, not the general failure that deletion returns. An
// unknown sync id sends no revert at all.
TEST_F(StorageSnapshotsTest, RevertTakesTheFirstSnapshotOfTheSyncId) {
  struct Case {
    uint32_t sync_id;
    const char* answer;
    uint32_t result;
    const char* reverted;  // the internal id sent, or null
  };
  const Case cases[] = {
      {10, "Completed", 0, "1"},
      {11, "Failed: the device is in use.", os::kErrorFunctionFailed, "2"},
      {13, "Completed", os::kErrorNotFound, nullptr},
  };
  storage_.SetSnapshotsInitialized(true);
  for (const Case& c : cases) {
    storage_script_.requests.clear();
    storage_script_.script = [&](const ssc::Pairs& request) {
      if (request[0].first == "GetSnapshotsList") {
        return SnapshotStorageAnswer{ListOf({Offset(1, 10, 2), Offset(2, 11, 1), Offset(3, 10, 3)})};
      }
      return SnapshotStorageAnswer{{{"RevertDeviceToSnapshot", c.answer}}};
    };
    EXPECT_EQ(storage_.Revert(c.sync_id), c.result);
    const auto sent = Sent("RevertDeviceToSnapshot");
    ASSERT_EQ(sent.size(), c.reverted != nullptr ? 1u : 0u);
    if (c.reverted != nullptr) {
      EXPECT_EQ(sent[0][0].second, c.reverted);
    }
  }
}

// The first call opens a difference and returns its context, 99, which the next call passes back
// to fetch more. The two read the same data differently: from "8:16::24" the first skips the empty
// entry, while the next turns it into block 0.
TEST_F(StorageSnapshotsTest, DifferencesComeInBatchesUntilTheLast) {
  storage_.SetSnapshotsInitialized(true);
  storage_script_.script = [](const ssc::Pairs& request) {
    const std::string query = ValueOf(request, "Query");
    if (query == "SnapshotsDiff") {
      EXPECT_EQ(ValueOf(request, "SnapshotLowID"), "2");
      // The upper id 0xFFFFFFFF is sent as unsigned decimal, not as -1.
      EXPECT_EQ(ValueOf(request, "SnapshotHightID"), "4294967295");
      EXPECT_EQ(ValueOf(request, "SnapshotsDiffCtx"), "0");
      EXPECT_EQ(ValueOf(request, "StartLBA"), "64");
      return SnapshotStorageAnswer{{{"Query", "Completed"},
                                    {"SnapshotsDiffCtx", "99"},
                                    {"SnapshotsBlockSize", "65536"},
                                    {"SnapshotsDiffData", "8:16::24"}}};
    }
    // Any other query counts as the continuation and must carry the context from the first answer.
    EXPECT_EQ(ValueOf(request, "SnapshotsDiffCtx"), "99");
    return SnapshotStorageAnswer{{{"Query", "Completed"},
                                  {"SnapshotsDiffData", "8:16::24"},
                                  {"SnapshotsDiffIsLast", "YES"}}};
  };
  uint64_t context = 0;
  std::vector<uint64_t> blocks;
  uint32_t block_size = 0;
  ASSERT_EQ(storage_.GetSnapshotsDiff(2, 0xFFFFFFFFu, &context, &blocks, &block_size, 64), 0u);
  EXPECT_EQ(context, 99u);
  EXPECT_EQ(block_size, 65536u);
  EXPECT_EQ(blocks, (std::vector<uint64_t>{8, 16, 24}));
  bool last = false;
  ASSERT_EQ(storage_.GetSnapshotsDiffNext(context, &blocks, &last), 0u);
  // The mark is "YES" here and "yes" in the next test, so its case does not matter.
  EXPECT_TRUE(last);
  EXPECT_EQ(blocks, (std::vector<uint64_t>{8, 16, 0, 24}));
}

// When the first answer is already the last, the context comes back as 0 although the storage
// named 5: there is nothing left to fetch. The blocks of that answer are still delivered.
TEST_F(StorageSnapshotsTest, TheLastChunkClearsTheContext) {
  storage_.SetSnapshotsInitialized(true);
  storage_script_.script = [](const ssc::Pairs&) {
    return SnapshotStorageAnswer{{{"Query", "Completed"},
                                  {"SnapshotsDiffCtx", "5"},
                                  {"SnapshotsDiffIsLast", "yes"},
                                  {"SnapshotsDiffData", "128"}}};
  };
  uint64_t context = 0;
  std::vector<uint64_t> blocks;
  uint32_t block_size = 0;
  ASSERT_EQ(storage_.GetSnapshotsDiff(0, 3, &context, &blocks, &block_size, 0), 0u);
  EXPECT_EQ(context, 0u);
  EXPECT_EQ(blocks, std::vector<uint64_t>{128});
}

// A context that is not 0 on entry is cancelled at the storage when the query fails, then cleared
// for the caller. The caller gets the status of the failed query, not that of the cancel that
// succeeded after it.
TEST_F(StorageSnapshotsTest, AFailedDifferenceCancelsItsContext) {
  storage_.SetSnapshotsInitialized(true);
  storage_script_.script = [](const ssc::Pairs& request) {
    if (request[0].first == "SnapshotsDiffCancel") {
      return SnapshotStorageAnswer{{{"SnapshotsDiffCancel", "Completed"}}};
    }
    return SnapshotStorageAnswer{{}, ssc::kStatusUnsuccessful};
  };
  uint64_t context = 42;
  std::vector<uint64_t> blocks;
  uint32_t block_size = 0;
  EXPECT_EQ(storage_.GetSnapshotsDiff(1, 2, &context, &blocks, &block_size, 0),
            ssc::kStatusUnsuccessful);
  EXPECT_EQ(context, 0u);
  ASSERT_EQ(Sent("SnapshotsDiffCancel").size(), 1u);
  EXPECT_EQ(Sent("SnapshotsDiffCancel")[0][0].second, "42");
  // A refused query clears the context too, and a refused cancel is a failure.
  storage_script_.script = [](const ssc::Pairs& request) {
    if (request[0].first == "SnapshotsDiffCancel") {
      return SnapshotStorageAnswer{{{"SnapshotsDiffCancel", "Failed: unknown context."}}};
    }
    return SnapshotStorageAnswer{{{"Query", "Failed: unknown snapshot."}}};
  };
  context = 42;
  // The context is cleared even though this storage refuses to cancel it.
  EXPECT_EQ(storage_.GetSnapshotsDiff(1, 2, &context, &blocks, &block_size, 0),
            os::kErrorGenFailure);
  EXPECT_EQ(context, 0u);
  EXPECT_EQ(storage_.CancelSnapshotsDiff(7), os::kErrorGenFailure);
}

// The size query repeats itself like the list does: the first answer asks for 20000, the second
// fits, and the value is taken after exactly two requests.
TEST_F(StorageSnapshotsTest, TheDifferenceSizeIsReadAfterATooSmallAnswer) {
  storage_.SetSnapshotsInitialized(true);
  int asked = 0;
  storage_script_.script = [&](const ssc::Pairs& request) {
    EXPECT_EQ(ValueOf(request, "Query"), "SnapshotsDiffStatistic");
    return SnapshotStorageAnswer{{{"Query", "Completed"}, {"SnapshotsDiffSize", "1536"}},
                                 ssc::kStatusSuccess,
                                 asked++ == 0 ? 20000u : 0u};
  };
  uint64_t size = 0;
  EXPECT_EQ(storage_.GetSnapshotsDiffStatistic(1, 0xFFFFFFFFu, &size), 0u);
  EXPECT_EQ(size, 1536u);
  EXPECT_EQ(asked, 2);
}

// The size is in KiB: 5 TiB of difference is more than 32 bits of KiB, and is read whole.
TEST_F(StorageSnapshotsTest, ADifferenceOfTerabytesIsReadIn64Bits) {
  storage_.SetSnapshotsInitialized(true);
  storage_script_.script = [&](const ssc::Pairs&) {
    return SnapshotStorageAnswer{{{"Query", "Completed"}, {"SnapshotsDiffSize", "5368709120"}},
                                 ssc::kStatusSuccess, 0u};
  };
  uint64_t size = 0;
  EXPECT_EQ(storage_.GetSnapshotsDiffStatistic(1, 0xFFFFFFFFu, &size), 0u);
  // 5 << 30 is 5368709120; cut to 32 bits it would read as 1073741824, which is 1 TiB.
  EXPECT_EQ(size, uint64_t{5} << 30);
}

}  // namespace
}  // namespace duplane::testing
