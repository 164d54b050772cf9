// Where a transport runs the completions of its asynchronous requests, as both transports' tests
// check it against a scripted partner: the record of one completion (its status and the name of
// the thread it ran on) and the table of a GOOD answer that may complete on the thread carrying
// the link's answers, and the answers that must complete apart, where a completion may wait for
// a synchronous request of the same link.
#pragma once

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mirror_plugin/link/partner_requests.h"
#include "mirror_plugin/link/tests/link_fixture.h"
#include "mirror_plugin/link/transport/iscsi_transport.h"
#include "mirror_plugin/testing/scripted_partner.h"

namespace duplane {

// The name the transports give the threads that run completions apart from the link.
inline constexpr char kLinkSenderThreadName[] = "link sender";

inline std::string ThisThreadName() {
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

// What the completion of one asynchronous request reported, and the wait for it.
struct CompletionSeen {
  std::mutex lock;
  std::condition_variable changed;
  bool done = false;
  uint32_t status = 99;
  std::string thread;  // the name of the thread it ran on

  static void Completed(void* context, uint32_t result) {
    static_cast<CompletionSeen*>(context)->Record(result);
  }
  void Record(uint32_t result) {
    std::lock_guard<std::mutex> hold(lock);
    status = result;
    thread = ThisThreadName();
    done = true;
    changed.notify_all();
  }
  bool Done() {
    std::lock_guard<std::mutex> hold(lock);
    return done;
  }
  bool Await() {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, std::chrono::seconds(60), [&] { return done; });
  }
};

// Through `transport`, mounted to `partner`: a GOOD answer to a request that allows it
// completes without a hand-over (on `link_thread`, the thread carrying the link's answers,
// when the transport has one that always finds them; null where another may), and every other
// completion on a sender of the transport's own, where it makes a synchronous request of the
// same link first. Run on the thread that carries the answers, that request would wait for its
// own delivery and fail its time-out.
inline void ExpectCompletionsApartFromTheLinkWhereTheyMayBlock(CISCSITransport& transport,
                                                               testing::ScriptedPartner& partner,
                                                               const char* link_thread) {
  struct Row {
    const char* name;
    CompletionThread where;
    bool partner_refuses;
    bool on_link;
  };
  const Row rows[] = {
      {"good answer, may run on the link", CompletionThread::kGoodOnLink, false, true},
      {"error answer, may run on the link", CompletionThread::kGoodOnLink, true, false},
      {"good answer, apart", CompletionThread::kApart, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.partner_refuses) partner.lun().Script(0xF2, {testing::CheckCondition(0x03, 0x11, 0)});
    struct Outcome : CompletionSeen {
      CISCSITransport* transport = nullptr;
      bool wait_for_link = false;
      uint32_t inner = 99;  // the synchronous request's result, when one was made
      uint8_t inner_status = 0xFF;
    } outcome;
    outcome.transport = &transport;
    outcome.wait_for_link = !row.on_link;
    std::vector<uint8_t> block(512, 0x5A);
    ScsiPassThroughRequest request = MakeWriteRequest(0, 3, 1, block.data(), 512, 1);
    request.TimeOutValue = 15;
    ASSERT_EQ(transport.SendCDB2TargetAsync(
                  &request,
                  [](void* context, uint32_t status) {
                    auto* seen = static_cast<Outcome*>(context);
                    ScsiPassThroughRequest probe = TestUnitReady(15);
                    if (seen->wait_for_link) {
                      seen->inner = seen->transport->SendCDB2Target(&probe);
                      seen->inner_status = probe.ScsiStatus;
                    }
                    seen->Record(status);
                  },
                  &outcome, row.where),
              0u);
    ASSERT_TRUE(outcome.Await());
    EXPECT_EQ(outcome.status, 0u);
    EXPECT_EQ(request.ScsiStatus, row.partner_refuses ? 2u : 0u);
    EXPECT_EQ(outcome.thread == kLinkSenderThreadName, !row.on_link)
        << "ran on '" << outcome.thread << "'";
    if (row.on_link && link_thread != nullptr) {
      EXPECT_EQ(outcome.thread, link_thread);
    }
    if (!row.on_link) {
      EXPECT_EQ(outcome.inner, 0u);
      EXPECT_EQ(outcome.inner_status, 0u);
    }
  }
}

}  // namespace duplane
