// The library's objects are apartment-threaded: the root and server objects a script made on its
// thread, called from twelve other threads at once (single-threaded apartments of their own, the
// multithreaded apartment, threads that never initialised), answer every one of those calls with
// RPC_E_WRONG_THREAD, late-bound and through the vtable alike, and go on serving their own
// thread meanwhile.
#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "automation/core/server/tests/script_checks.h"

namespace lumivanex::testing {
namespace {

using com::Variant;
using com::testing::LateBoundCaller;

using ApartmentScriptTest = ScriptTest;

constexpr int kOtherThreads = 12;
constexpr int kRoundsPerThread = 25;

TEST_F(ApartmentScriptTest, EveryCallFromAnotherThreadIsRefusedAndTheOwnThreadGoesOn) {
  com::Ptr<IDispatch> root = Root();
  com::Ptr<IDispatch> server = ConnectedServiceServer();
  const std::vector<std::string> targets = Names(server.get(), "Targets");
  ASSERT_FALSE(targets.empty());
  com::Ptr<IDispatch> collection(Property(server.get(), "Targets")->pdispVal);
  com::Ptr<ILumivaneServer> early;
  ASSERT_EQ(server->QueryInterface(IID_ILumivaneServer, early.OutVoid()), S_OK);

  std::atomic<int> calls{0}, refused{0};
  std::latch start(kOtherThreads + 1);
  std::vector<std::thread> others;
  for (int t = 0; t < kOtherThreads; ++t) {
    others.emplace_back([&, t] {
      // A third of the threads in apartments of their own, a third in the multithreaded one, and
      // a third that never initialise.
      const int kind = t % 3;
      if (kind == 0) CoInitialize(nullptr);
      if (kind == 1) CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      start.arrive_and_wait();
      for (int round = 0; round < kRoundsPerThread; ++round) {
        LateBoundCaller onServer(server.get()), onRoot(root.get()), onCollection(collection.get());
        Variant value;
        VARIANT_BOOL connected = VARIANT_FALSE;
        const HRESULT answers[] = {
            onServer.Method("Refresh", {}),
            onServer.Get("Connected", &value),
            onServer.Get("Targets", &value),
            onCollection.Get("Count", &value),
            onCollection.Default({Variant::Int32(0)}, &value),
            onRoot.Method("CreateServer", {Variant::Text("127.0.0.1"), Variant::Int32(control_port_)}, &value),
            early->get_Connected(&connected),
            early->Refresh(),
        };
        for (const HRESULT hr : answers) {
          calls.fetch_add(1);
          if (hr == RPC_E_WRONG_THREAD) refused.fetch_add(1);
        }
      }
      if (kind != 2) CoUninitialize();
    });
  }
  start.arrive_and_wait();
  // The own thread calls on while the others are refused.
  LateBoundCaller own(server.get());
  for (int round = 0; round < kRoundsPerThread; ++round) {
    ASSERT_EQ(own.Method("Refresh", {}), S_OK) << own.failure().description;
  }
  for (std::thread& other : others) other.join();

  EXPECT_EQ(calls.load(), kOtherThreads * kRoundsPerThread * 8);
  EXPECT_EQ(refused.load(), calls.load()) << "every call from another thread is refused";
  EXPECT_EQ(Names(server.get(), "Targets"), targets);
  Variant connected;
  ASSERT_EQ(own.Get("Connected", &connected), S_OK);
  EXPECT_NE(connected->boolVal, VARIANT_FALSE);
}

}  // namespace
}  // namespace lumivanex::testing
