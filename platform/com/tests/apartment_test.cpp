// Apartments over the sample server: where activation makes a class's objects by its registered
// threading model, which thread answers a call from another apartment, and what the caller gets
// back (results, objects, error information) and when the apartment is gone. The test's own
// thread is the main apartment; it serves the calls carried to it while it waits for the
// threads it started.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/com/call_error.h"
#include "platform/com/ptr.h"
#include "platform/com/runtime.h"
#include "platform/com/testing/apartment_threads.h"
#include "platform/com/testing/late_bound_caller.h"
#include "platform/com/testing/registered_hive.h"
#include "platform/com/testing/registered_module_test.h"
#include "platform/com/tests/sample_module/sample.h"
#include "platform/os/sync.h"
#include "platform/os/thread.h"

namespace com::apartment_tests {
namespace {

using com::testing::RegisteredHive;

const std::string kSampleModule = RegisteredHive::LibraryPath("platform_com_tests_sample_module.so");

enum class Caller { kMultithreaded, kSingleThreaded };

const char* NameOf(Caller caller) { return caller == Caller::kMultithreaded ? "multithreaded" : "single-threaded"; }

class ApartmentTest : public com::testing::RegisteredModuleTest {
 protected:
  ApartmentTest() : RegisteredModuleTest(kSampleModule) {}

  // Runs `body` on new threads initialised as `caller` asks, while this thread answers the
  // calls carried to its apartment.
  static void OnThreads(int count, Caller caller, const std::function<void(int)>& body) {
    com::testing::RunOnThreads(count, caller == Caller::kMultithreaded ? COINIT_MULTITHREADED : COINIT_APARTMENTTHREADED,
                               body);
  }

  static com::Ptr<IProbe> NewProbe(const CLSID& clsid) {
    com::Ptr<IProbe> probe;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IProbe, probe.OutVoid()), S_OK);
    return probe;
  }
  static LONGLONG RunsOn(IProbe* probe) {
    LONGLONG id = 0;
    EXPECT_EQ(probe->get_RunsOn(&id), S_OK);
    return id;
  }
  static LONGLONG MadeOn(IProbe* probe) {
    LONGLONG id = 0;
    EXPECT_EQ(probe->get_MadeOn(&id), S_OK);
    return id;
  }

  const LONGLONG main_ = os::CurrentThreadId();
};

// Where the objects of a class live, seen from the thread that made them.
enum class Home {
  kCaller,  // the calling thread's single-threaded apartment
  kHost,    // the runtime's host apartment
  kMain,    // the process's main apartment (this test's thread)
  kAny,     // no apartment: every thread calls the object directly
};

TEST_F(ApartmentTest, EachThreadingModelMakesItsObjectsInItsApartmentAndEveryCallRunsThere) {
  struct Case {
    const char* model;
    CLSID clsid;
    Caller caller;
    Home home;
  } cases[] = {
      {"Apartment", CLSID_ApartmentProbe, Caller::kMultithreaded, Home::kHost},
      {"Apartment", CLSID_ApartmentProbe, Caller::kSingleThreaded, Home::kCaller},
      {"Free", CLSID_FreeProbe, Caller::kMultithreaded, Home::kAny},
      {"Free", CLSID_FreeProbe, Caller::kSingleThreaded, Home::kAny},
      {"Both", CLSID_BothProbe, Caller::kMultithreaded, Home::kAny},
      {"Both", CLSID_BothProbe, Caller::kSingleThreaded, Home::kCaller},
      {"Neutral", CLSID_NeutralProbe, Caller::kMultithreaded, Home::kAny},
      {"Neutral", CLSID_NeutralProbe, Caller::kSingleThreaded, Home::kAny},
      {"none", CLSID_SingleProbe, Caller::kMultithreaded, Home::kMain},
      {"none", CLSID_SingleProbe, Caller::kSingleThreaded, Home::kMain},
  };
  constexpr int kOtherCallers = 6;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " made from the " + NameOf(c.caller) + " apartment");
    com::Ptr<IProbe> probe;
    LONGLONG maker = 0, made_on = 0, runs_for_maker = 0;
    OnThreads(1, c.caller, [&](int) {
      maker = os::CurrentThreadId();
      probe = NewProbe(c.clsid);
      if (!probe) return;
      made_on = MadeOn(probe.get());
      runs_for_maker = RunsOn(probe.get());
      // Calls from threads of the multithreaded apartment, all at once, while the maker waits
      // (and so serves its own apartment's calls).
      std::vector<LONGLONG> runs(kOtherCallers);
      OnThreads(kOtherCallers, Caller::kMultithreaded, [&](int i) {
        for (int round = 0; round < 20; ++round) runs[i] = RunsOn(probe.get());
        if (c.home == Home::kAny) {
          EXPECT_EQ(runs[i], os::CurrentThreadId()) << "called directly";
        }
      });
      for (const LONGLONG ran : runs) {
        if (c.home != Home::kAny) {
          EXPECT_EQ(ran, made_on) << "on the object's own thread";
        }
      }
      if (c.home != Home::kMain) probe.Reset();
    });
    ASSERT_TRUE(probe || c.home != Home::kMain);
    switch (c.home) {
      case Home::kCaller:
        EXPECT_EQ(made_on, maker);
        EXPECT_EQ(runs_for_maker, maker);
        break;
      case Home::kHost:
        EXPECT_NE(made_on, maker);
        EXPECT_NE(made_on, main_);
        EXPECT_EQ(runs_for_maker, made_on) << "the caller's call lands on the object's thread";
        break;
      case Home::kMain:
        EXPECT_EQ(made_on, main_);
        EXPECT_EQ(runs_for_maker, main_);
        EXPECT_EQ(RunsOn(probe.get()), main_);
        break;
      case Home::kAny:
        EXPECT_EQ(made_on, maker);
        EXPECT_EQ(runs_for_maker, maker);
        break;
    }
    probe.Reset();
  }
}

TEST_F(ApartmentTest, TheMultithreadedApartmentSharesOneHostApartmentAndOneSingleton) {
  constexpr int kCallers = 12;
  std::vector<LONGLONG> hosts(kCallers);
  std::vector<IUnknown*> singletons(kCallers);
  OnThreads(kCallers, Caller::kMultithreaded, [&](int i) {
    hosts[i] = MadeOn(NewProbe(CLSID_ApartmentProbe).get());
    com::Ptr<IUnknown> shapes;
    EXPECT_EQ(CoCreateInstance(CLSID_Shapes, nullptr, CLSCTX_ALL, IID_IUnknown, shapes.OutVoid()), S_OK);
    singletons[i] = shapes.get();  // the class object keeps it alive
  });
  com::Ptr<IUnknown> own;
  ASSERT_EQ(CoCreateInstance(CLSID_Shapes, nullptr, CLSCTX_ALL, IID_IUnknown, own.OutVoid()), S_OK);
  for (int i = 0; i < kCallers; ++i) {
    EXPECT_EQ(hosts[i], hosts[0]) << i;
    EXPECT_EQ(singletons[i], own.get()) << "the main apartment's one object, for caller " << i;
  }
  EXPECT_NE(hosts[0], main_);
}

TEST_F(ApartmentTest, TwoSingleThreadedApartmentsCallingEachOtherBothAnswer) {
  // Each apartment makes a probe and hands it to the other; each then asks the other's probe
  // to call its own one back while it waits for that very call.
  com::Ptr<IProbe> probes[2];
  LONGLONG threads[2] = {};
  LONGLONG answers[2] = {};
  os::Event made[2] = {{os::EventReset::kManual, false}, {os::EventReset::kManual, false}};
  os::Event asked[2] = {{os::EventReset::kManual, false}, {os::EventReset::kManual, false}};
  OnThreads(2, Caller::kSingleThreaded, [&](int i) {
    const int other = 1 - i;
    threads[i] = os::CurrentThreadId();
    probes[i] = NewProbe(CLSID_ApartmentProbe);
    made[i].Set();
    os::Waitable* wait = &made[other];
    DWORD index = 0;
    EXPECT_EQ(CoWaitForMultipleHandles(0, os::kInfinite, 1, &wait, &index), S_OK);
    EXPECT_EQ(probes[other]->Ask(probes[i].get(), &answers[i]), S_OK);
    asked[i].Set();
    // Serves the other's call until it has asked too.
    wait = &asked[other];
    EXPECT_EQ(CoWaitForMultipleHandles(0, os::kInfinite, 1, &wait, &index), S_OK);
    probes[other].Reset();
  });
  EXPECT_EQ(answers[0], threads[0]);
  EXPECT_EQ(answers[1], threads[1]);
  EXPECT_NE(threads[0], threads[1]);
}

TEST_F(ApartmentTest, ACarriedCallHandsBackResultsObjectsOfItsApartmentAndErrorInformation) {
  OnThreads(1, Caller::kMultithreaded, [&](int) {
    com::Ptr<IProbe> probe = NewProbe(CLSID_ApartmentProbe);
    ASSERT_TRUE(probe);
    const LONGLONG host = MadeOn(probe.get());
    // An object the carried call made belongs to the host apartment as well.
    com::Ptr<IProbe> made;
    ASSERT_EQ(probe->Make(made.Out()), S_OK);
    EXPECT_EQ(MadeOn(made.get()), host);
    EXPECT_EQ(RunsOn(made.get()), host);
    // The error information it reports there reaches the caller, early and late bound.
    const com::Bstr message("probe failed: disk \"a\" gone");
    try {
      com::Call(probe.get(), &IProbe::Fail, message.get());
      ADD_FAILURE() << "Fail succeeded";
    } catch (const com::CallError& error) {
      EXPECT_EQ(error.code(), static_cast<HRESULT>(0x80040007u));
      EXPECT_EQ(error.description(), "probe failed: disk \"a\" gone");
      EXPECT_EQ(error.source(), "LumivaneSample.Probe");
    }
    com::testing::LateBoundCaller late(made.get());
    EXPECT_EQ(late.Method("Fail", {com::Variant::Text("late")}), DISP_E_EXCEPTION);
    EXPECT_EQ(late.failure().description, "late");
    // A success leaves the caller's own error information alone.
    ASSERT_EQ(com::ReportError(E_FAIL, "the caller's own"), E_FAIL);
    EXPECT_EQ(RunsOn(probe.get()), host);
    com::Ptr<IErrorInfo> own;
    ASSERT_EQ(GetErrorInfo(0, own.Out()), S_OK);
    com::Bstr text;
    own->GetDescription(text.Out());
    EXPECT_EQ(text.Utf8(), "the caller's own");
    // An aggregate cannot span two apartments.
    com::Ptr<IUnknown> inner;
    EXPECT_EQ(CoCreateInstance(CLSID_ApartmentProbe, probe.get(), CLSCTX_ALL, IID_IUnknown, inner.OutVoid()),
              CLASS_E_NOAGGREGATION);
  });
}

TEST_F(ApartmentTest, AnObjectWhoseApartmentEndedAnswersDisconnectedAndStillEnds) {
  // The apartment's thread left it, or ended without leaving it.
  for (const bool uninitialises : {true, false}) {
    SCOPED_TRACE(uninitialises ? "left by CoUninitialize" : "its thread ended inside it");
    com::Ptr<IProbe> orphan;
    std::thread([&] {
      ASSERT_EQ(CoInitialize(nullptr), S_OK);
      orphan = NewProbe(CLSID_ApartmentProbe);
      if (uninitialises) CoUninitialize();
    }).join();
    ASSERT_TRUE(orphan);
    LONGLONG id = 0;
    EXPECT_EQ(orphan->get_RunsOn(&id), RPC_E_DISCONNECTED);
    com::testing::LateBoundCaller late(orphan.get());
    com::Variant value;
    EXPECT_EQ(late.Get("RunsOn", &value), RPC_E_DISCONNECTED);
    // A new thread, which may get the ended one's id, is no member of that apartment.
    std::thread([&] {
      ASSERT_EQ(CoInitialize(nullptr), S_OK);
      LONGLONG again = 0;
      EXPECT_EQ(orphan->get_RunsOn(&again), RPC_E_DISCONNECTED);
      CoUninitialize();
    }).join();
    orphan.Reset();  // ends here, its apartment's thread being gone
  }
  com::Ptr<IProbe> fresh = NewProbe(CLSID_ApartmentProbe);
  EXPECT_EQ(RunsOn(fresh.get()), main_);
}

TEST_F(ApartmentTest, ThreadsOfBothKindsMakeCallHandAroundAndLetGoOfObjectsAtOnce) {
  // Every thread makes probes in its own apartment (or the host one), asks probes that other
  // threads made, and lets go of them, while the single-threaded ones end one after another.
  constexpr int kThreads = 16;
  constexpr int kRounds = 30;
  std::vector<com::Ptr<IProbe>> shared(kThreads);
  std::atomic<int> answered{0};
  std::mutex lock;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ASSERT_EQ(CoInitializeEx(nullptr, t % 2 ? COINIT_MULTITHREADED : COINIT_APARTMENTTHREADED), S_OK);
      for (int round = 0; round < kRounds; ++round) {
        com::Ptr<IProbe> own = NewProbe(CLSID_ApartmentProbe);
        // Let go of outside the lock: the end of a probe of another apartment waits for that
        // apartment, which may be waiting for this lock.
        com::Ptr<IProbe> other, previous;
        {
          std::lock_guard<std::mutex> hold(lock);
          other = shared[(t + round) % kThreads];
          previous = std::exchange(shared[t], own);
        }
        LONGLONG id = 0;
        const HRESULT hr = other ? own->Ask(other.get(), &id) : own->get_RunsOn(&id);
        // A probe of a thread that has ended since answers that it is disconnected.
        if (hr == S_OK || hr == RPC_E_DISCONNECTED) answered.fetch_add(1);
        com::Ptr<IProbe> made;
        if (own->Make(made.Out()) == S_OK) answered.fetch_add(1);
      }
      com::Ptr<IProbe> last;
      {
        std::lock_guard<std::mutex> hold(lock);
        last = std::move(shared[t]);
      }
      last.Reset();
      CoUninitialize();
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(answered.load(), kThreads * kRounds * 2);
}

TEST_F(ApartmentTest, CarriedCallsAreNoWaitsOfATestClock) {
  // A test that counts the threads blocked on its clock counts its own waiters, never the host
  // apartment waiting for calls or a caller waiting for an answer.
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  os::Event ended(os::EventReset::kManual, false);
  std::thread caller([&] {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    {
      com::Ptr<IProbe> probe = NewProbe(CLSID_ApartmentProbe);
      for (int call = 0; probe && call < 200; ++call) RunsOn(probe.get());
    }
    CoUninitialize();
    ended.Set();
  });
  EXPECT_FALSE(clock.AwaitBlockedWaitersUnless(1, ended)) << "a carried call was a waiter of the clock";
  caller.join();
}

TEST_F(ApartmentTest, WaitingWhileServingTimesOutAndRefusesWhatItCannotWaitFor) {
  os::Event never(os::EventReset::kManual, false), set(os::EventReset::kManual, true);
  os::Waitable* both[] = {&never, &set};
  os::Waitable* with_null[] = {&never, nullptr};
  DWORD index = 7;
  EXPECT_EQ(CoWaitForMultipleHandles(0, 0, 1, both, &index), RPC_S_CALLPENDING);
  EXPECT_EQ(CoWaitForMultipleHandles(0, os::kInfinite, 2, both, &index), S_OK);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(CoWaitForMultipleHandles(0, 0, 0, both, &index), E_INVALIDARG);
  EXPECT_EQ(CoWaitForMultipleHandles(0, 0, 2, with_null, &index), E_INVALIDARG);
  EXPECT_EQ(CoWaitForMultipleHandles(1, 0, 2, both, &index), E_INVALIDARG);
  EXPECT_EQ(CoWaitForMultipleHandles(0, 0, 2, both, nullptr), E_INVALIDARG);
}

}  // namespace
}  // namespace com::apartment_tests
