// The storage device against answers the image-file device never gives: a scripted plug-in
// behind a service interface record, whose control requests answer from a table and whose
// commands complete when the test says so.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/ha_storage_device.h"
#include "mirror_plugin/core/tests/synchronized_routine.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"
#include "platform/os/sync.h"
#include "platform/os/waitable.h"
#include "platform/storage_service/plugin_api/pair_codec.h"
#include "platform/storage_service/plugin_api/status.h"

namespace duplane {
namespace {

// The scripted plug-in: one per test, reached by its entry points through this pointer.
struct Script {
  std::map<std::string, ssc::Pairs> answers;  // by the request's first name, with its level
  // Looked up before the answers, so a status set here wins over an answer under the same key, and
  // nothing is written to the caller's buffer.
  std::map<std::string, ssc::Status> statuses;
  std::vector<ssc::Pairs> requests;
  bool hold = false;  // dispatched commands wait for Complete
  uint8_t scsi_status = 0;
  uint8_t sense_key = 0;
  // Guards the queue of held commands, which the dispatching side fills and the test empties. It
  // is not held while a command is finished.
  std::mutex lock;
  std::deque<ssc::LUMIVANE_SCSI_COMMAND*> held;
  // Counts the release callbacks, by which a test sees that the storage gave its interface back.
  uint32_t released = 0;
};
// The entry points use it without a check, so it must be set before the module starts and stay set
// until the storage is closed.
Script* g_script = nullptr;

// Joins the first pair's name with the values of the later pairs, as in
// "StorageGetCacheSettings|1". The first pair's own value is left out, so a request of Extend with
// value "1" has the key "Extend". At least one pair is required.
std::string Key(const ssc::NameValuePair* pairs, uint32_t count) {
  std::string key = pairs[0].name;
  for (uint32_t i = 1; i < count; ++i) key += std::string("|") + pairs[i].value;
  return key;
}

// Every request is recorded before its answer is chosen, so tests can also count the requests that
// failed. A key found in neither table answers as not implemented, which is how a storage without
// that feature looks.
uint32_t ScriptedControl(ssc::DeviceHandle, const ssc::NameValuePair* pairs, uint32_t count,
                         void* answer, uint32_t* size) {
  ssc::Pairs request;
  for (uint32_t i = 0; i < count; ++i) {
    request.emplace_back(pairs[i].name, pairs[i].value != nullptr ? pairs[i].value : "");
  }
  g_script->requests.push_back(request);
  const std::string key = Key(pairs, count);
  if (auto status = g_script->statuses.find(key); status != g_script->statuses.end()) {
    return status->second;
  }
  auto found = g_script->answers.find(key);
  if (found == g_script->answers.end()) return ssc::kStatusNotImplemented;
  return ssc::WriteAnswer(found->second, answer, size);
}

// Ends a command with the scripted status, either at once from dispatch or later from the test.
// Sense data is written only for a nonzero status and only when the command brought a buffer.
void Finish(ssc::LUMIVANE_SCSI_COMMAND* command) {
  command->m_ScsiStatus = g_script->scsi_status;
  if (g_script->scsi_status != 0 && command->m_SenseInfoBuffer != nullptr) {
    std::memset(command->m_SenseInfoBuffer, 0, 18);
    // 0x70 marks fixed-format sense data for a current error; in that format the sense key sits in
    // byte 2.
    command->m_SenseInfoBuffer[0] = 0x70;
    command->m_SenseInfoBuffer[2] = g_script->sense_key;
    command->m_SenseInfoBufferLength = 18;
  }
  // Must come last: the status and sense have to be in place when the issuer is told that the
  // command has ended.
  command->m_CompletionRoutine(command->m_CompletionContext);
}

uint32_t ScriptedDispatch(ssc::DeviceHandle, ssc::LUMIVANE_SCSI_COMMAND* command,
                          ssc::CompletionRoutine routine, void* context) {
  // Kept in the command itself, because a held command is finished after this call has returned
  // and its arguments are gone.
  command->m_CompletionRoutine = routine;
  command->m_CompletionContext = context;
  {
    // The scope ends before the command is finished below. The mutex is not recursive, so a
    // completion routine that dispatched another command would otherwise lock it twice on one
    // thread.
    std::lock_guard hold(g_script->lock);
    if (g_script->hold) {
      g_script->held.push_back(command);
      return 0;
    }
  }
  Finish(command);
  return 0;
}

// A zeroed buffer of the command's length: READ CAPACITY reads an empty device.
uint32_t ScriptedPrepare(ssc::DeviceHandle, ssc::LUMIVANE_SCSI_COMMAND* command) {
  // The empty parentheses zero the buffer, and the extra byte keeps the allocation non-empty for a
  // transfer length of 0.
  auto* buffer = new uint8_t[command->m_DataTransferLength + 1]();
  // Remembered for the completed entry point, which frees the buffer through this pointer.
  command->m_RawAllocation = buffer;
  command->m_InlineBuffer = {command->m_DataTransferLength, ssc::kBufferOwnedByPlugin, buffer};
  command->m_DataBuffers.Count = 1;
  command->m_DataBuffers.Buffers = &command->m_InlineBuffer;
  return 0;
}
// Clearing the pointer makes a second call for the same command harmless, as deleting null does
// nothing.
uint32_t ScriptedCompleted(ssc::DeviceHandle, ssc::LUMIVANE_SCSI_COMMAND* command) {
  delete[] static_cast<uint8_t*>(command->m_RawAllocation);
  command->m_RawAllocation = nullptr;
  return 0;
}

// Hands synchronize requests to the shared test helper and counts releases of the storage
// interface; other codes are answered with success and ignored.
uint32_t ScriptedService(void*, uint32_t code, const void* input, uint32_t length, void*,
                         uint32_t, uint32_t*) {
  if (code == ssc::LV_CALLBACK_SYNCHRONIZE) return testing::StartSynchronizedRoutine(input, length);
  if (code == ssc::LV_CALLBACK_RELEASE_STORAGE_INTERFACE) ++g_script->released;
  return 0;
}

// Starts the device module with the scripted service, then binds a storage device to an interface
// record whose functions are the scripted ones. A test fills the tables of the script, calls the
// storage and checks its result together with the recorded requests.
class StorageAnswersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_script = &script_;
    // Any non-null logger object: the device core only keeps it.
    ASSERT_EQ(CHADevice::initialize_module(reinterpret_cast<ssc::LoggerObject*>(&script_),
                                           &ScriptedService, &script_, HA_TRANSPORT_INTERNAL, 0,
                                           0),
              0u);
    record_.Size = ssc::kStorageInterfaceSize;
    record_.m_hDevice = &script_;
    record_.m_funcSscPort_Dispatch = &ScriptedDispatch;
    record_.m_funcSscPort_Prepare = &ScriptedPrepare;
    record_.m_funcSscPort_CommandCompleted = &ScriptedCompleted;
    record_.m_funcSscPort_ControlRequest = &ScriptedControl;
    // The tables are still empty here, so a control request made during initialization is answered
    // as not implemented, and that must not make it fail.
    ASSERT_EQ(storage_.InitializeByInterface(&record_), 0u);
  }
  void TearDown() override {
    // Comes before the module is shut down and the script pointer cleared, since closing calls
    // back into the scripted service. After a test that closed the storage itself this is a second
    // close, which must also answer 0.
    EXPECT_EQ(storage_.Close(0), 0u);
    CHADevice::DeinitializeModule();
    g_script = nullptr;
  }
  // Finishes the oldest held command on the calling thread. It is taken off the queue under the
  // lock but finished outside it, as in dispatch.
  void Complete() {
    ssc::LUMIVANE_SCSI_COMMAND* command = nullptr;
    {
      std::lock_guard hold(script_.lock);
      ASSERT_FALSE(script_.held.empty());
      command = script_.held.front();
      script_.held.pop_front();
    }
    Finish(command);
  }
  size_t Held() {
    std::lock_guard hold(script_.lock);
    return script_.held.size();
  }

  Script script_;
  ssc::StorageDeviceInterface record_{};
  // Declared last, so it is destroyed first, while the record and the script it was bound to still
  // exist.
  CHAStorageDevice storage_;
};

TEST_F(StorageAnswersTest, FeaturesAreSetOnlyByAnExactYes) {
  struct Case {
    const char* value;
    uint32_t set;
  };
  // The value is compared with its case, unlike the result texts of other requests: "yes" and
  // "YES" leave the feature off, and the update itself still succeeds.
  for (const Case& c : {Case{"Yes", 1}, Case{"yes", 0}, Case{"YES", 0}, Case{"No", 0}}) {
    script_.answers["StorageFeaturesInfo"] = {{"StorageFeaturesInfo", "Completed"},
                                              {"StorageIsExtendSupported", c.value},
                                              {"StorageIsSnapshotSupported", c.value}};
    EXPECT_EQ(storage_.UpdateFeaturesInfo(), 0u) << c.value;
    EXPECT_EQ(storage_.GetFeaturesInfo().bIsExtendSupported, c.set) << c.value;
    EXPECT_EQ(storage_.GetFeaturesInfo().bIsSnapshotSupported, c.set) << c.value;
  }
  script_.answers.clear();  // a storage that knows no features: none, and no failure
  EXPECT_EQ(storage_.UpdateFeaturesInfo(), 0u);
  EXPECT_EQ(storage_.GetFeaturesInfo().bIsSnapshotSupported, 0u);
  // A real failure is passed on, unlike the not-implemented answer just before, which only means
  // that there are no features.
  script_.statuses["StorageFeaturesInfo"] = ssc::kStatusUnsuccessful;
  EXPECT_EQ(storage_.UpdateFeaturesInfo(), ssc::kStatusUnsuccessful);
}

TEST_F(StorageAnswersTest, HasCacheFollowsTheModesOfBothLevels) {
  struct Case {
    const char* first;
    const char* second;  // null: level 2 must not be asked
    bool has;
    uint32_t error;
  };
  // At level 1, mode 1 settles the answer as yes and mode 0 as no, so level 2 is not asked. Modes
  // 2 and 3 pass the question to level 2, where only mode 1 counts as a cache. Each no sets thread
  // error 1168, and each yes leaves it 0.
  const Case cases[] = {
      {"1", nullptr, true, 0},   {"2", "1", true, 0},  {"0", nullptr, false, 1168},
      {"2", "3", false, 1168},   {"3", "0", false, 1168},
  };
  for (const Case& c : cases) {
    script_.answers.clear();
    script_.requests.clear();
    script_.answers["StorageGetCacheSettings|1"] = {{"StorageGetCacheSettings", "Completed"},
                                                    {"StorageCacheMode", c.first}};
    if (c.second != nullptr) {
      script_.answers["StorageGetCacheSettings|2"] = {{"StorageGetCacheSettings", "Completed"},
                                                      {"StorageCacheMode", c.second}};
    }
    EXPECT_EQ(storage_.HasCache(), c.has) << c.first;
    EXPECT_EQ(os::ThreadError(), c.error) << c.first;
    // An unwanted question to level 2 would be answered as not implemented and could go unnoticed
    // in the result; the number of requests reveals it.
    EXPECT_EQ(script_.requests.size(), c.second != nullptr ? 2u : 1u) << c.first;
  }
  // A failed query also gives false, but with error 31, so a caller can tell it from a storage
  // that has no cache.
  script_.answers["StorageGetCacheSettings|1"] = {
      {"StorageGetCacheSettings", "failed: OPERATION cannot be completed."}};
  EXPECT_FALSE(storage_.HasCache());
  EXPECT_EQ(os::ThreadError(), 31u);
  // The outputs the answer lacks keep what the caller put there.
  script_.answers["StorageGetCacheSettings|1"] = {{"StorageGetCacheSettings", "Completed"},
                                                  {"StorageCacheSize", "64"}};
  // The 7 and 9 are markers that must survive, while the size changes from 0 to 64. The null
  // argument shows that an output may be left out.
  uint32_t mode = 7, size = 0, expiry = 9;
  EXPECT_EQ(storage_.GetCacheSettings(1, &mode, &size, &expiry, nullptr), 0u);
  EXPECT_EQ(mode, 7u);
  EXPECT_EQ(size, 64u);
  EXPECT_EQ(expiry, 9u);
}

TEST_F(StorageAnswersTest, ResultTextsOfTheNamedRequests) {
  struct Case {
    const char* request;  // the script's key
    const char* result;   // null: the answer lacks the result pair
    uint32_t expected;
  };
  // Result texts are compared without regard to case. For the snapshot preparation "pending" is a
  // result of its own, 997; a failure text or a missing result pair gives 31.
  const Case cases[] = {
      {"StorageEnableCache", "Completed", 0},
      {"StorageEnableCache", "completed", 0},
      {"StorageEnableCache", "Failed: operation cannot be completed.", 31},
      {"StorageEnableCache", nullptr, 31},
      {"StorageDisableCache", "COMPLETED", 0},
      {"PrepareBeforeSnapshot|yes", "Completed", 0},
      {"PrepareBeforeSnapshot|yes", "pending", 997},
      {"PrepareBeforeSnapshot|yes", "Failed: no", 31},
      {"PrepareBeforeSnapshot|yes", nullptr, 31},
  };
  for (const Case& c : cases) {
    script_.answers.clear();
    // Cuts the key at the bar, since the result pair is named after the request alone:
    // "PrepareBeforeSnapshot|yes" gives "PrepareBeforeSnapshot". Without a bar the whole key is
    // kept.
    const std::string name = std::string(c.request).substr(0, std::string(c.request).find('|'));
    script_.answers[c.request] =
        c.result != nullptr ? ssc::Pairs{{name, c.result}} : ssc::Pairs{{"Other", "Completed"}};
    uint32_t result = 0;
    if (name == "StorageEnableCache") {
      result = storage_.EnableCache();
    } else if (name == "StorageDisableCache") {
      result = storage_.DisableCache();
    } else {
      result = storage_.PrepareBeforeSnapshot(true);
    }
    EXPECT_EQ(result, c.expected) << c.request << " " << (c.result ? c.result : "(none)");
  }
  // A failing status comes back unchanged instead of being turned into 31.
  script_.statuses["StorageEnableCache"] = ssc::kStatusUnsuccessful;
  EXPECT_EQ(storage_.EnableCache(), ssc::kStatusUnsuccessful);

  // Extending tells more texts apart: a lack of disk space gives 112, the general failure 31, and
  // a text it does not know 1287.
  const struct {
    const char* answer;
    uint32_t expected;
  } extend[] = {{"Completed", 0},
                {"Failed: There is not enough space on the disk.", 112},
                {"Failed: operation cannot be completed.", 31},
                {"Something else", 1287}};
  for (const auto& e : extend) {
    // READ CAPACITY answers with a zeroed buffer: an empty device, so every size is missing.
    script_.answers["Extend"] = {{"Extend", e.answer}};
    // 3 shifted left by 19 is 1572864 bytes. The request carries whole mebibytes rounded down, so
    // the 1.5 missing are sent as "1".
    EXPECT_EQ(storage_.Extend(3u << 19), e.expected) << e.answer;
    EXPECT_EQ(script_.requests.back(), (ssc::Pairs{{"Extend", "1"}}));  // 1.5 MiB missing
  }
}

TEST_F(StorageAnswersTest, AFailedReadReportsWhetherTheMediumFailed) {
  struct Case {
    uint8_t sense_key;
    uint32_t result;
    bool io_error;
  };
  // With sense key 3 the read ends with 1127 and marks the device; with key 4 it ends with 1287
  // and leaves the mark off. The last case completes with a good status.
  for (const Case& c : {Case{3, 1127, true}, Case{4, 1287, false}, Case{0, 0, false}}) {
    // The mark outlasts a command, so without this reset the first case would spoil the check of
    // the second.
    storage_.ResetIOErrorFlag();
    script_.scsi_status = c.sense_key == 0 ? 0 : 2;
    script_.sense_key = c.sense_key;
    struct Outcome {
      os::Event done{os::EventReset::kAuto, false};
      // A value none of the cases expects, so a result that was never stored cannot pass for a
      // real one.
      uint32_t result = 99;
    } outcome;
    // Captures nothing and finds its outcome through the context pointer, so it can serve as a
    // plain callback function.
    auto finished = [](uint32_t result, uint32_t, void* context) {
      static_cast<Outcome*>(context)->result = result;
      // Signalled after the result is stored, because the test reads the result as soon as it
      // wakes.
      static_cast<Outcome*>(context)->done.Set();
    };
    uint8_t data[512];
    ASSERT_EQ(storage_.Read(finished, &outcome, 8, 1, data, sizeof data), 0u);
    ASSERT_EQ(os::WaitForOne(outcome.done, os::kInfinite), os::kWaitObject0);
    EXPECT_EQ(outcome.result, c.result) << int(c.sense_key);
    EXPECT_EQ(storage_.IsExistIOError(), c.io_error) << int(c.sense_key);
  }
  // The same judgement on a synchronous read: only MEDIUM ERROR marks the device.
  storage_.ResetIOErrorFlag();
  script_.scsi_status = 2;
  script_.sense_key = 3;
  uint8_t data[512], status = 0, sense[18] = {};
  // The call returns 0 although the read failed: it reports that the command was carried out, and
  // the failure shows in the SCSI status of 2.
  EXPECT_EQ(storage_.SendReadWriteSscCommand(0, 1, 512, data, 512, &status, sense, false), 0u);
  EXPECT_EQ(status, 2);
  EXPECT_TRUE(storage_.IsExistIOError());
}

TEST_F(StorageAnswersTest, CommandsInFlightShowTheirAgeAndCloseWaitsForThem) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  script_.hold = true;
  auto nothing = [](void*) {};
  uint8_t data[2][512];
  // The requests and their data must outlive the commands in flight, so they belong to the test,
  // which joins the closing thread before it returns.
  StorageReadWriteRequest requests[2];
  for (int i = 0; i < 2; ++i) {
    BuildStorageReadWriteRequest(&requests[i], false, i, 1, data[i], 512, nothing, nullptr);
    ASSERT_EQ(storage_.SendAsyncReadWriteSscCommand(&requests[i]), 0u);
  }
  EXPECT_FALSE(storage_.IsExistTaskTimeout(0));  // no millisecond has passed
  clock.Advance(1);
  // The age has to exceed the limit: at 1 ms a limit of 0 is passed, but a limit of 1 is only
  // reached.
  EXPECT_TRUE(storage_.IsExistTaskTimeout(0));
  EXPECT_FALSE(storage_.IsExistTaskTimeout(1));

  std::atomic<bool> closed{false};
  // Closing gets its own thread because it blocks until the held commands end, and it is the
  // test's thread that completes them.
  std::thread closer([&] {
    EXPECT_EQ(storage_.Close(0), 0u);
    closed = true;
  });
  clock.AwaitBlockedWaiters(1);  // a round of waiting while both are in flight
  EXPECT_FALSE(closed.load());
  // The interface must stay in place while commands are in flight; it is given up only once both
  // have ended.
  EXPECT_NE(storage_.interface(), nullptr);
  Complete();
  Complete();
  // Time stands still under the manual clock, so it is moved on to end a timed round of waiting
  // and let the close see that no command is left.
  clock.Advance(1000);
  closer.join();
  EXPECT_TRUE(closed.load());
  EXPECT_EQ(script_.released, 1u);
  EXPECT_EQ(storage_.interface(), nullptr);
}

}  // namespace
}  // namespace duplane
