// The library's objects are apartment-threaded. Twelve script threads share one root and one
// server object against the service and run their script at once (Refresh, the device, target
// and permission collections, a target made and removed, the server read through the vtable):
// from the multithreaded apartment the objects live in the runtime's host apartment, from
// single-threaded apartments of their own in the apartment of the thread that made them, which
// serves them while it waits. Either way every call is answered, none refused, and the server's
// state comes out as the scripts left it.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "automation/core/server/tests/script_checks.h"
#include "platform/com/testing/apartment_threads.h"

namespace lumivanex::testing {
namespace {

using com::Variant;
using com::testing::LateBoundCaller;

using ApartmentScriptTest = ScriptTest;

constexpr int kScriptThreads = 12;
constexpr int kRoundsPerThread = 15;

// What the threads' calls came to: every call counted, every failure kept with its member.
class Answers {
 public:
  void Count(const std::string& member, HRESULT hr, const LateBoundCaller* caller = nullptr) {
    calls_.fetch_add(1);
    if (hr == S_OK) return;
    std::lock_guard<std::mutex> lock(mutex_);
    failures_.push_back(member + ": 0x" + Hex(hr) + (caller ? " " + caller->failure().description : ""));
  }
  int calls() const { return calls_.load(); }
  std::vector<std::string> failures() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failures_;
  }

 private:
  static std::string Hex(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(hr));
    return text;
  }
  std::atomic<int> calls_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> failures_;
};

constexpr int kCallsPerRound = 13;

// One round of a thread's script; kCallsPerRound calls.
void ScriptRound(IDispatch* root, IDispatch* server, ILumivaneServer* early, int thread, int round, LONG port,
                 Answers* answers) {
  LateBoundCaller onServer(server), onRoot(root);
  answers->Count("Refresh", onServer.Method("Refresh", {}), &onServer);
  Variant devices, targets, permissions, made, count;
  answers->Count("Devices", onServer.Get("Devices", &devices), &onServer);
  if (devices->vt == VT_DISPATCH) {
    LateBoundCaller collection(devices->pdispVal);
    answers->Count("Devices.Count", collection.Get("Count", &count), &collection);
    answers->Count("Devices for each", collection.ForEach([](const VARIANT&) {}), &collection);
  }
  answers->Count("Targets", onServer.Get("Targets", &targets), &onServer);
  if (targets->vt == VT_DISPATCH) {
    LateBoundCaller collection(targets->pdispVal);
    answers->Count("Targets.Count", collection.Get("Count", &count), &collection);
  }
  const std::string name =
      "iqn.2026-12.local.lumivane:apartment-" + std::to_string(thread) + "-" + std::to_string(round);
  com::Ptr<IDispatch> bag = Bag({});
  answers->Count("CreateTarget",
                 onServer.Method("CreateTarget", {Variant::Text("a" + std::to_string(thread)), Variant::Text(name),
                                                  Variant::Dispatch(bag.get())},
                                 &made),
                 &onServer);
  if (made->vt == VT_DISPATCH) {
    LateBoundCaller target(made->pdispVal);
    Variant shown;
    answers->Count("Target.Name", target.Get("Name", &shown), &target);
    if (shown->vt != VT_BSTR || com::ToUtf8(shown->bstrVal) != name) answers->Count("Target.Name is its name", E_FAIL);
  }
  answers->Count("RemoveTarget", onServer.Method("RemoveTarget", {Variant::Text(name), Variant::Bool(false)}), &onServer);
  answers->Count("CHAPPermissions", onServer.Get("CHAPPermissions", &permissions), &onServer);
  answers->Count("root.CreateServer",
                 onRoot.Method("CreateServer", {Variant::Text("127.0.0.1"), Variant::Int32(port)}, &made), &onRoot);
  VARIANT_BOOL connected = VARIANT_FALSE;
  answers->Count("get_Connected", early->get_Connected(&connected));
  answers->Count("Refresh early-bound", early->Refresh());
}

TEST_F(ApartmentScriptTest, TwelveScriptThreadsShareOneRootAndServerAndEveryCallIsAnswered) {
  struct Case {
    const char* apartments;
    DWORD model;
  } cases[] = {
      {"the multithreaded apartment", COINIT_MULTITHREADED},
      {"single-threaded apartments", COINIT_APARTMENTTHREADED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.apartments);
    // From the multithreaded apartment the objects are made there too; single-threaded script
    // threads share the objects this thread made, in its apartment.
    com::Ptr<IDispatch> root, server;
    auto make = [&] {
      root = Root();
      server = ConnectedServiceServer();
    };
    if (c.model == COINIT_MULTITHREADED) {
      com::testing::RunOnThreads(1, COINIT_MULTITHREADED, [&](int) { make(); });
    } else {
      make();
    }
    ASSERT_TRUE(root && server);
    const std::vector<std::string> targets = Names(server.get(), "Targets");
    com::Ptr<ILumivaneServer> early;
    ASSERT_EQ(server->QueryInterface(IID_ILumivaneServer, early.OutVoid()), S_OK);

    Answers answers;
    std::vector<IUnknown*> roots(kScriptThreads);
    com::testing::RunOnThreads(kScriptThreads, c.model, [&](int thread) {
      // The script's own CoCreateInstance finds the same root as every other thread of its
      // apartment kind: the one object of the host apartment, or of this test's.
      com::Ptr<IUnknown> own;
      if (c.model == COINIT_MULTITHREADED) {
        EXPECT_EQ(CoCreateInstance(CLSID_LumivaneX, nullptr, CLSCTX_ALL, IID_IUnknown, own.OutVoid()), S_OK);
        roots[thread] = own.get();
      }
      for (int round = 0; round < kRoundsPerThread; ++round) {
        ScriptRound(root.get(), server.get(), early.get(), thread, round, control_port_, &answers);
      }
    });

    EXPECT_EQ(answers.calls(), kScriptThreads * kRoundsPerThread * kCallsPerRound);
    EXPECT_EQ(answers.failures(), std::vector<std::string>{}) << "every call is answered";
    if (c.model == COINIT_MULTITHREADED) {
      com::Ptr<IUnknown> shared;
      ASSERT_EQ(root->QueryInterface(IID_IUnknown, shared.OutVoid()), S_OK);
      for (IUnknown* seen : roots) EXPECT_EQ(seen, shared.get());
    }
    EXPECT_EQ(Names(server.get(), "Targets"), targets);
    EXPECT_NE(Property(server.get(), "Connected")->boolVal, VARIANT_FALSE);
  }
}

// A thread pool of single-threaded script threads, each with a root and a server of its own
// (its apartment's): their calls run at once, each on its own thread, over what the library
// shares between servers of one node (the login, the server table).
TEST_F(ApartmentScriptTest, TwelveScriptThreadsWithObjectsOfTheirOwnRunAtOnceAndEveryCallIsAnswered) {
  Answers answers;
  const std::string password = password_;
  com::testing::RunOnThreads(kScriptThreads, COINIT_APARTMENTTHREADED, [&](int thread) {
    com::Ptr<IDispatch> root;
    answers.Count("CoCreateInstance", CoCreateInstance(CLSID_LumivaneX, nullptr, CLSCTX_ALL, IID_IDispatch,
                                                       root.OutVoid()));
    if (!root) return;
    LateBoundCaller onRoot(root.get());
    Variant made, credentials;
    answers.Count("CreateServer", onRoot.Method("CreateServer", {Variant::Text("127.0.0.1"), Variant::Int32(control_port_)},
                                                &made), &onRoot);
    if (made->vt != VT_DISPATCH) return;
    com::Ptr<IDispatch> server(made->pdispVal);
    LateBoundCaller onServer(server.get());
    answers.Count("AuthentificationInfo", onServer.Get("AuthentificationInfo", &credentials), &onServer);
    if (credentials->vt == VT_DISPATCH) {
      LateBoundCaller info(credentials->pdispVal);
      answers.Count("Login", info.Put("Login", Variant::Text("root")), &info);
      answers.Count("Password", info.Put("Password", Variant::Text(password)), &info);
    }
    answers.Count("Connect", onServer.Method("Connect", {}), &onServer);
    com::Ptr<ILumivaneServer> early;
    server->QueryInterface(IID_ILumivaneServer, early.OutVoid());
    for (int round = 0; round < kRoundsPerThread && early; ++round) {
      ScriptRound(root.get(), server.get(), early.get(), thread, round, control_port_, &answers);
    }
  });
  EXPECT_EQ(answers.calls(), kScriptThreads * (6 + kRoundsPerThread * kCallsPerRound));
  EXPECT_EQ(answers.failures(), std::vector<std::string>{}) << "every call is answered";
}

}  // namespace
}  // namespace lumivanex::testing
