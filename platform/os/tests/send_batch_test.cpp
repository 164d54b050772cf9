// A thread's send batch: which senders it holds back, when they send what they held (once each,
// in the order they first held something), and the senders that go before the batch ends.
#include "platform/os/send_batch.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A sender that writes its sends into a shared log: held ones when the batch has it send them.
class LoggingSender final : public os::HeldSends {
 public:
  LoggingSender(std::string name, os::SendKind kind, std::vector<std::string>* log)
      : name_(std::move(name)), log_(log), batch_(this, kind) {}
  ~LoggingSender() { batch_.Detach(); }

  // Sends `what` now, or holds it back when the thread's batch takes this sender.
  void Send(const std::string& what, std::weak_ptr<void> owner = {}) {
    if (batch_.HoldBack(std::move(owner))) {
      held_.push_back(what);
      return;
    }
    log_->push_back(name_ + " " + what);
  }
  void SendHeld() override {
    ++rounds_;
    for (const std::string& what : held_) log_->push_back(name_ + " " + what);
    held_.clear();
    // Once: what it does may have this sender send again.
    if (std::function<void()> then = std::exchange(then_, nullptr)) then();
  }
  int rounds() const { return rounds_; }
  void Then(std::function<void()> then) { then_ = std::move(then); }

 private:
  std::string name_;
  std::vector<std::string>* log_;
  std::vector<std::string> held_;
  int rounds_ = 0;
  std::function<void()> then_;
  os::BatchedSender batch_;
};

using Log = std::vector<std::string>;

TEST(SendBatchTest, WithoutABatchEverySendGoesAtOnce) {
  Log log;
  LoggingSender requests("link", os::SendKind::kRequest, &log);
  LoggingSender answers("client", os::SendKind::kAnswer, &log);
  requests.Send("a");
  answers.Send("b");
  EXPECT_EQ(log, (Log{"link a", "client b"}));
  EXPECT_EQ(requests.rounds(), 0);
}

TEST(SendBatchTest, EachSenderSendsWhatItHeldOnceInTheOrderItFirstHeld) {
  Log log;
  LoggingSender link("link", os::SendKind::kRequest, &log);
  LoggingSender client("client", os::SendKind::kAnswer, &log);
  {
    const os::SendBatch batch(os::SendKind::kRequest);
    const os::HeldRequests requests;
    link.Send("w1");
    client.Send("r1");
    link.Send("w2");
    client.Send("r2");
    EXPECT_TRUE(log.empty());
  }
  EXPECT_EQ(log, (Log{"link w1", "link w2", "client r1", "client r2"}));
  EXPECT_EQ(link.rounds(), 1);
  EXPECT_EQ(client.rounds(), 1);
  // Closed, the thread sends at once again.
  link.Send("w3");
  EXPECT_EQ(log.back(), "link w3");
}

TEST(SendBatchTest, AnAnswersBatchSendsRequestsAtOnce) {
  Log log;
  LoggingSender link("link", os::SendKind::kRequest, &log);
  LoggingSender client("client", os::SendKind::kAnswer, &log);
  {
    const os::SendBatch batch(os::SendKind::kAnswer);
    const os::HeldRequests requests;
    client.Send("r1");
    link.Send("w1");
    EXPECT_EQ(log, (Log{"link w1"}));
  }
  EXPECT_EQ(log, (Log{"link w1", "client r1"}));
  EXPECT_EQ(link.rounds(), 0);
}

// Requests are held only where their sender goes on without waiting for the answer.
TEST(SendBatchTest, ARequestBatchHoldsOnlyTheRequestsSentInAHeldRequestsScope) {
  Log log;
  LoggingSender link("link", os::SendKind::kRequest, &log);
  {
    const os::SendBatch batch(os::SendKind::kRequest);
    link.Send("awaited");
    {
      const os::HeldRequests requests;
      const os::HeldRequests nested;
      link.Send("w1");
    }
    link.Send("awaited too");
    EXPECT_EQ(log, (Log{"link awaited", "link awaited too"}));
  }
  EXPECT_EQ(log, (Log{"link awaited", "link awaited too", "link w1"}));
}

TEST(SendBatchTest, ANestedBatchJoinsTheOuterOneWithItsKind) {
  Log log;
  LoggingSender link("link", os::SendKind::kRequest, &log);
  {
    const os::SendBatch outer(os::SendKind::kRequest);
    const os::HeldRequests requests;
    {
      const os::SendBatch inner(os::SendKind::kAnswer);
      link.Send("w1");  // the outer batch holds requests
    }
    EXPECT_TRUE(log.empty());
  }
  EXPECT_EQ(log, (Log{"link w1"}));
}

TEST(SendBatchTest, SendHeldNowSendsAndTheBatchHoldsAgainAfterwards) {
  Log log;
  LoggingSender link("link", os::SendKind::kRequest, &log);
  {
    const os::SendBatch batch(os::SendKind::kRequest);
    const os::HeldRequests requests;
    link.Send("w1");
    os::SendBatch::SendHeldNow();
    EXPECT_EQ(log, (Log{"link w1"}));
    link.Send("w2");
    EXPECT_EQ(log.size(), 1u);
    os::SendBatch::SendHeldNow();
    os::SendBatch::SendHeldNow();  // nothing held: nothing asked of the sender
    EXPECT_EQ(link.rounds(), 2);
  }
  EXPECT_EQ(log, (Log{"link w1", "link w2"}));
  EXPECT_EQ(link.rounds(), 2);
}

TEST(SendBatchTest, WhatASenderSendsWhileItSendsItsHeldGoesAtOnce) {
  Log log;
  LoggingSender link("link", os::SendKind::kRequest, &log);
  LoggingSender client("client", os::SendKind::kAnswer, &log);
  // The link's held request is answered at once, and that answer goes to the client.
  link.Then([&] { client.Send("answer"); });
  {
    const os::SendBatch batch(os::SendKind::kRequest);
    const os::HeldRequests requests;
    link.Send("w1");
  }
  EXPECT_EQ(log, (Log{"link w1", "client answer"}));
}

// A sender whose SendHeld opens a batch of its own (a delivery of completions) leaves the
// thread's batch as it was: still holding requests afterwards.
TEST(SendBatchTest, ABatchOpenedWhileHeldSendsGoKeepsTheOuterBatchsKind) {
  Log log;
  LoggingSender link("link", os::SendKind::kRequest, &log);
  LoggingSender client("client", os::SendKind::kAnswer, &log);
  client.Then([&] {
    const os::SendBatch delivery(os::SendKind::kAnswer);
    client.Send("answer");
  });
  {
    const os::SendBatch batch(os::SendKind::kRequest);
    const os::HeldRequests requests;
    client.Send("r1");
    os::SendBatch::SendHeldNow();
    link.Send("w1");
    EXPECT_EQ(log, (Log{"client r1", "client answer"}));
  }
  EXPECT_EQ(log, (Log{"client r1", "client answer", "link w1"}));
}

TEST(SendBatchTest, ASenderGoneBeforeTheBatchEndsIsLeftOut) {
  Log log;
  {
    const os::SendBatch batch(os::SendKind::kRequest);
    const os::HeldRequests requests;
    {
      LoggingSender gone("gone", os::SendKind::kRequest, &log);
      gone.Send("w1");
    }
    auto shared = std::make_shared<LoggingSender>("shared", os::SendKind::kRequest, &log);
    shared->Send("w2", shared);
    shared.reset();
  }
  EXPECT_TRUE(log.empty());
}

TEST(SendBatchTest, ASharedSenderStaysAliveWhileItSendsItsHeld) {
  Log log;
  auto shared = std::make_shared<LoggingSender>("shared", os::SendKind::kRequest, &log);
  std::weak_ptr<LoggingSender> watch = shared;
  long owners_left = 0;
  // The last outside reference goes while the sender sends what it held.
  shared->Then([&] {
    shared.reset();
    owners_left = watch.use_count();
  });
  {
    const os::SendBatch batch(os::SendKind::kRequest);
    const os::HeldRequests requests;
    shared->Send("w1", shared);
  }
  EXPECT_EQ(log, (Log{"shared w1"}));
  EXPECT_EQ(owners_left, 1);  // the batch's own, let go of once the sender is done
  EXPECT_TRUE(watch.expired());
}

// Work that waits for the batch's sends: a reader's own part of the commands whose requests
// it holds.
struct AfterSendsLog {
  Log* log;
  std::string what;
  static void Run(void* self) {
    auto* work = static_cast<AfterSendsLog*>(self);
    work->log->push_back(work->what);
  }
};

TEST(SendBatchTest, WorkAfterTheSendsRunsOnceTheyHaveGoneInTheOrderTakenAndItsSendsAreHeld) {
  Log log;
  LoggingSender link("link", os::SendKind::kRequest, &log);
  LoggingSender client("client", os::SendKind::kAnswer, &log);
  // The second work item answers the client: held, it leaves in the next round.
  AfterSendsLog first{&log, "work 1"};
  struct Answering {
    LoggingSender* client;
    Log* log;
    static void Run(void* self) {
      auto* work = static_cast<Answering*>(self);
      work->log->push_back("work 2");
      work->client->Send("r2");
    }
  } second{&client, &log};
  {
    const os::SendBatch batch(os::SendKind::kRequest);
    const os::HeldRequests requests;
    link.Send("w1");
    EXPECT_TRUE(os::SendBatch::AfterSends(&AfterSendsLog::Run, &first));
    link.Send("w2");
    EXPECT_TRUE(os::SendBatch::AfterSends(&Answering::Run, &second));
    client.Send("r0");
    EXPECT_TRUE(log.empty());
  }
  EXPECT_EQ(log, (Log{"link w1", "link w2", "client r0", "work 1", "work 2", "client r2"}));
  EXPECT_EQ(client.rounds(), 2);
}

TEST(SendBatchTest, WorkAfterTheSendsRunsAtSendHeldNowAndIsDeclinedWithoutARequestBatch) {
  Log log;
  LoggingSender link("link", os::SendKind::kRequest, &log);
  AfterSendsLog work{&log, "work"};
  EXPECT_FALSE(os::SendBatch::AfterSends(&AfterSendsLog::Run, &work));
  {
    // An answers' batch (a delivery of completions) may run while its thread's caller waits.
    const os::SendBatch answers(os::SendKind::kAnswer);
    EXPECT_FALSE(os::SendBatch::AfterSends(&AfterSendsLog::Run, &work));
  }
  const os::SendBatch batch(os::SendKind::kRequest);
  const os::HeldRequests requests;
  link.Send("w1");
  ASSERT_TRUE(os::SendBatch::AfterSends(&AfterSendsLog::Run, &work));
  // The thread is about to wait: its own part is done before.
  os::SendBatch::SendHeldNow();
  EXPECT_EQ(log, (Log{"link w1", "work"}));
  os::SendBatch::SendHeldNow();
  EXPECT_EQ(log.size(), 2u);
}

TEST(SendBatchTest, ASendHeldNowInsideWorkAfterTheSendsRunsTheRestInOrderFirst) {
  Log log;
  LoggingSender link("link", os::SendKind::kRequest, &log);
  AfterSendsLog second{&log, "work 2"}, third{&log, "work 3"};
  struct Waiting {
    Log* log;
    LoggingSender* link;
    static void Run(void* self) {
      auto* work = static_cast<Waiting*>(self);
      work->log->push_back("work 1");
      work->link->Send("w2");
      os::SendBatch::SendHeldNow();  // before a wait
      work->log->push_back("work 1 waited");
    }
  } first{&log, &link};
  {
    const os::SendBatch batch(os::SendKind::kRequest);
    const os::HeldRequests requests;
    link.Send("w1");
    os::SendBatch::AfterSends(&Waiting::Run, &first);
    os::SendBatch::AfterSends(&AfterSendsLog::Run, &second);
    os::SendBatch::AfterSends(&AfterSendsLog::Run, &third);
  }
  EXPECT_EQ(log, (Log{"link w1", "work 1", "link w2", "work 2", "work 3", "work 1 waited"}));
}

TEST(SendBatchTest, BatchesAreEachThreadsOwn) {
  Log log;
  LoggingSender link("link", os::SendKind::kRequest, &log);
  const os::SendBatch batch(os::SendKind::kRequest);
  const os::HeldRequests requests;
  link.Send("held");
  std::thread([&] { link.Send("other thread"); }).join();
  EXPECT_EQ(log, (Log{"link other thread"}));
}

}  // namespace
