// Command codes, context ids, responses and the receiver contract of the backup client.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "console/backup/client/command_codes.h"
#include "console/backup/client/quarlen_command.h"
#include "console/backup/client/quarlen_response.h"
#include "control_client/facade/lumivane_facade_delegate.h"

namespace {

// Both lists sit at the edges of the groups: 0x5009 and 0x5010 are commands while 0x500A between
// them is not. 0x18001 has the same low 16 bits as 0x8001, so the lookup has to compare the whole
// number.
TEST(BackupCommands, CodeNamesPerGroupAndUnknownNumbers) {
  const struct {
    uint32_t code;
    const char* name;
  } cases[] = {
      {0x1001, "OSQ_CONNECT_INIT_SERVER"},
      {0x1009, "OSQ_CONNECT_SET_DISCONNECT_CALLBACK"},
      {0x2001, "OSQ_TEST_PING"},
      {0x2002, "OSQ_TEST_ECHO"},
      {0x3003, "OSQ_CLIENT_CONNECT_CLIENT_ACCEPTED"},
      {0x4001, "OSQ_STATUS_MSG"},
      {0x4002, "OSQ_STATUS_EVENT_NOTIFICATION"},
      {0x5009, "OSQ_BACKUP_SERVER_EVENTS"},
      {0x5010, "OSQ_BACKUP_SERVER_CLEAR_EVENTS"},
      {0x6006, "OSQ_CONSOLE_SET_LOGIN"},
      {0x6007, "OSQ_CONSOLE_CHECK_LOGIN"},
      {0x700A, "OSQ_STORAGE_INCREMENT_INFO"},
      {0x7010, "OSQ_STORAGE_CLEAR_POOL"},
      {0x7014, "OSQ_STORAGE_ARCHIVES"},
      {0x800A, "OSQ_CLIENT_GET_MAIL_NOTIFICATION_RULE_BY_ID"},
      {0x8010, "OSQ_CLIENT_VHOST_INFO"},
      {0x8016, "OSQ_CLIENT_GET_SERVERS_RESULT"},
      // No such commands.
      {0x500A, "Unknown command"},
      {0, "Unknown command"},
      {0x1000, "Unknown command"},
      {0x100A, "Unknown command"},
      {0x6001, "Unknown command"},
      {0x7015, "Unknown command"},
      {0x8017, "Unknown command"},
      {0x18001, "Unknown command"},
      {0xFFFFFFFF, "Unknown command"},
  };
  for (const auto& c : cases) EXPECT_STREQ(GetCommandName(c.code), c.name) << std::hex << c.code;
}

// The generator is shared by the whole process, so the expected numbers hold only while nothing
// else creates a command. Next returns the restart value itself first; after 0xFFFFFFFE it skips
// 0xFFFFFFFF and 0 and goes on with 1, which leaves 2 for the command constructed last.
TEST(BackupCommands, ContextIdsRunToFFFFFFFEAndWrapToOne) {
  QuarlenCommand::ContextGenerator::Restart(0xFFFFFFFD);
  EXPECT_EQ(QuarlenCommand::ContextGenerator::Next(), 0xFFFFFFFDu);
  EXPECT_EQ(QuarlenCommand::ContextGenerator::Next(), 0xFFFFFFFEu);
  EXPECT_EQ(QuarlenCommand::ContextGenerator::Next(), 1u);
  EXPECT_EQ(QuarlenCommand().GetContext(), 2u) << "a command takes its id at construction";
}

// 6 threads take 5000 ids each, 30000 in all. The start lies 15000 below 0xFFFFFFFF, so 15000 ids
// run up to 0xFFFFFFFE and the other 15000 are 1 to 15000.
TEST(BackupCommands, ContextIdsAreUniqueAcrossThreadsAlsoOverTheWrap) {
  constexpr int kThreads = 6;
  constexpr int kPerThread = 5000;
  // The wrap falls in the middle of the run.
  QuarlenCommand::ContextGenerator::Restart(0xFFFFFFFFu - kThreads * kPerThread / 2);
  // The outer vector has its final size before a thread starts, and each thread appends only to
  // its own inner vector, so the test needs no lock of its own.
  std::vector<std::vector<uint32_t>> taken(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while the threads run.
    threads.emplace_back([&taken, t] {
      for (int i = 0; i < kPerThread; ++i)
        taken[t].push_back(QuarlenCommand::ContextGenerator::Next());
    });
  }
  for (std::thread& thread : threads) thread.join();
  // A set drops duplicates, so its size falls below 30000 as soon as two threads receive the same
  // id.
  std::set<uint32_t> all;
  for (const auto& ids : taken) all.insert(ids.begin(), ids.end());
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kPerThread)) << "an id was handed out twice";
  EXPECT_EQ(all.count(0), 0u);
  EXPECT_EQ(all.count(0xFFFFFFFFu), 0u);
  EXPECT_EQ(all.count(1), 1u) << "the run wrapped";
}

TEST(BackupCommands, ACommandStartsUnsentAndKeepsWhatTheSenderGaveIt) {
  const SharedPtr<QuarlenResponse> shared(new QuarlenResponse());
  QuarlenCommand command(shared);
  EXPECT_EQ(command.GetResponse().Get(), shared.Get());
  EXPECT_EQ(command.GetCode(), 0u);
  EXPECT_FALSE(command.IsHandled());
  EXPECT_FALSE(command.IsNotifyOnRemoval());
  EXPECT_FALSE(command.GetCompletionEvent().IsSet());
  EXPECT_EQ(command.GetReplyValue("missing"), "");
  command.SetReplyValue("Status", "done");
  EXPECT_EQ(command.GetReplyValue("Status"), "done");
  const uint8_t payload[4] = {1, 2, 3, 4};
  command.SetBuffer(payload, sizeof payload);
  // The same address comes back: the command holds a pointer to the payload and not a copy, so the
  // sender's bytes must outlive their use.
  EXPECT_EQ(command.GetBuffer(), payload);
  EXPECT_EQ(command.GetBufferSize(), 4u);
  command.SetBuffer(nullptr, 4);
  EXPECT_EQ(command.GetBufferSize(), 0u) << "no payload has no size";

  // Without a response from the sender, a command creates one of its own, so the receiver side has
  // an object to fill in either way.
  QuarlenCommand own;
  ASSERT_NE(own.GetResponse().Get(), nullptr);
  EXPECT_NE(own.GetResponse().Get(), shared.Get());
  const QuarlenResponse::Snapshot fresh = own.GetResponse()->Read();
  EXPECT_EQ(fresh.status, QuarlenResponse::kStatusNotSent);
  EXPECT_EQ(fresh.result, QuarlenResponse::kResultFailed);
  EXPECT_EQ(fresh.message, "");
  EXPECT_FALSE(own.GetResponse()->IsDelivered());
  EXPECT_FALSE(own.GetResponse()->IsSucceeded());
}

// The two outcomes differ in both result and message. A read that mixed them, such as result 3
// with "one", makes exactly one side of the comparison true and is counted.
TEST(BackupCommands, AReaderAlwaysSeesAResultWithItsOwnMessage) {
  QuarlenResponse response;
  // A fresh response holds the failed result with an empty message, which the loop would count as
  // a mismatch if it read before the writer's first round.
  response.SetOutcome(1, "one");
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; !stop; ++i) {
      if (i % 2 == 0)
        response.SetOutcome(3, "The operation failed! three");
      else
        response.SetOutcome(1, "one");
    }
  });
  int mismatches = 0;
  for (int i = 0; i < 200000; ++i) {
    const QuarlenResponse::Snapshot seen = response.Read();
    if ((seen.result == 1) != (seen.message == "one")) ++mismatches;
  }
  // The writer loops until it sees this flag, so it must be set before the join. The join in turn
  // must come before response and stop go out of scope, as the thread uses both by reference.
  stop = true;
  writer.join();
  EXPECT_EQ(mismatches, 0);
}

// A model object that records what its adapter hands it.
class Receiver : public ICallbackNotify {
 public:
  // value3 comes before value2 in this interface, and seen records the arguments in that same
  // order.
  void Notify(uint32_t code, uint32_t value3, uint32_t value2, const void* buffer, uint32_t size,
              const SharedPtr<QuarlenCommand>& command) override {
    seen = {code, value3, value2, size};
    // Only addresses are recorded, so a test may compare them but has to keep the buffer and the
    // command alive itself if it wants to look inside.
    lastBuffer = buffer;
    lastCommand = command.Get();
  }
  void OnConnection(uint32_t connection, const SharedPtr<QuarlenCommand>&) override {
    seen = {connection, 0, 0, 0};
  }
  std::vector<uint32_t> seen;
  const void* lastBuffer = nullptr;
  QuarlenCommand* lastCommand = nullptr;
};

TEST(BackupCommands, TheReceiverAdapterForwardsUnchangedAndKeepsItsModelObjectAlive) {
  SharedPtr<Receiver> receiver(new Receiver());
  // Taken before Release, because the test's own pointer is given up there. From then on raw is
  // valid only through the hold that the adapter has on the object.
  Receiver* raw = receiver.Get();
  const SharedPtr<QuarlenCommand> command(new QuarlenCommand());
  command->SetReceiver(new CallbackBaseDelegate<Receiver>(receiver));
  receiver.Release();
  const uint8_t payload[3] = {};
  command->GetReceiver()->Notify(0x7002, 5, 6, payload, 3, command);
  EXPECT_EQ(raw->seen, (std::vector<uint32_t>{0x7002, 5, 6, 3}));
  EXPECT_EQ(raw->lastBuffer, payload);
  EXPECT_EQ(raw->lastCommand, command.Get());
  command->GetReceiver()->OnConnection(0x44, command);
  // OnConnection overwrites the whole record, so nothing from the earlier Notify remains in these
  // four values.
  EXPECT_EQ(raw->seen, (std::vector<uint32_t>{0x44, 0, 0, 0}));
}

// A negative code stands for a delivery that timed out and returns 0, the same result as a clean
// answer. Only the status set on the response tells the two apart.
EQuarlenResponse DeliverWithCode(int code, SharedPtr<QuarlenResponse> response) {
  response->SetStatus(code < 0 ? QuarlenResponse::kStatusTimedOut
                               : QuarlenResponse::kStatusAnswered);
  return static_cast<EQuarlenResponse>(code > 0 ? code : 0);
}

// Success follows the response's status and not the returned number: 9 is answered, so it succeeds
// with result 9, while -1 times out and fails although its result is 0.
TEST(BackupDelegates, DeliveryDecidesSuccessAndTheResultCodeIsKept) {
  using Delegate = Delegates::LVFacade::Types::LVDelegate_6<decltype(&DeliverWithCode), int>;
  struct Case {
    int code;
    bool succeeded;
    int32_t result;
  } cases[] = {{0, true, 0}, {9, true, 9}, {-1, false, 0}};
  for (const Case& c : cases) {
    // Each case needs its own response, or the status left by the case before it could decide the
    // outcome.
    SharedPtr<QuarlenResponse> response(new QuarlenResponse());
    Delegate delegate(&DeliverWithCode, c.code, response);
    delegate.Invoke();
    EXPECT_EQ(delegate.IsSucceeded(), c.succeeded) << c.code;
    EXPECT_EQ(delegate.GetResult(), c.result) << c.code;
    EXPECT_EQ(delegate.GetErrorText(), "");
  }
}

}  // namespace
