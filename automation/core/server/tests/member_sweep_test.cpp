// Every member of every class of the library, called late-bound with bad arguments (wrong
// types, NUL inside texts, empty, huge and null values, bad [out] slots) on live objects of a
// server connected to the service: the server, the root and what their members hand back
// (collections, devices, targets, permissions, rules, interfaces, plug-ins), then an object of
// each creatable class for the interfaces not met so. Each call ends in a result or a failure
// that says what it is; built with the sanitizers (LUMIVANE_SANITIZE) none of them touches
// memory it must not.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "automation/core/server/tests/script_checks.h"
#include "platform/com/testing/member_sweep.h"
#include "platform/com/type_info.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/test_application.h"
#include "tests/support/temporary_folder.h"

namespace lumivanex::testing {
namespace {

using com::Variant;
using com::testing::LateBoundCaller;

// The default interface of every coclass of the library, and an object of each creatable one.
struct Classes {
  std::vector<std::string> interfaces;
  std::vector<com::Ptr<IDispatch>> made;
};
Classes EveryClass(IDispatch* root) {
  Classes classes;
  com::Ptr<ITypeInfo> root_info;
  com::Ptr<ITypeLib> library;
  UINT index = 0;
  EXPECT_EQ(root->GetTypeInfo(0, 0, root_info.Out()), S_OK);
  if (root_info) {
    EXPECT_EQ(root_info->GetContainingTypeLib(library.Out(), &index), S_OK);
  }
  if (!library) return classes;
  for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
    com::Ptr<ITypeInfo> info, interface;
    TYPEATTR* attributes = nullptr;
    if (FAILED(library->GetTypeInfo(i, info.Out())) || FAILED(info->GetTypeAttr(&attributes))) continue;
    const bool coclass = attributes->typekind == TKIND_COCLASS;
    const CLSID clsid = attributes->guid;
    info->ReleaseTypeAttr(attributes);
    HREFTYPE reference = 0;
    if (!coclass || FAILED(info->GetRefTypeOfImplType(0, &reference)) ||
        FAILED(info->GetRefTypeInfo(reference, interface.Out()))) {
      continue;
    }
    BSTR name = nullptr;
    interface->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
    classes.interfaces.push_back(com::ToUtf8(name));
    SysFreeString(name);
    com::Ptr<IDispatch> made;
    if (SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, made.OutVoid()))) {
      classes.made.push_back(made);
    }
  }
  return classes;
}

// What a sweep of a set of objects and of everything their members hand back came to.
struct Swept {
  std::set<std::string> interfaces;
  std::vector<std::string> odd;
  int calls = 0;
};

// Sweeps each object whose interface no object before it had, the objects a sweep hands back
// before the next of `pending`. Members that write files (the library log) write them in a
// folder of the sweep's own; the file browser's dialog is cancelled.
Swept SweepAll(std::deque<com::Ptr<IDispatch>> pending, const std::function<void()>& after_each) {
  Swept swept;
  test_support::TemporaryFolder folder{"lumivanex-sweep"};
  char previous[4096];
  EXPECT_NE(getcwd(previous, sizeof previous), nullptr);
  EXPECT_EQ(chdir(folder.path().c_str()), 0);
  ui::testing::ModalScript dialogs;
  while (!pending.empty()) {
    com::Ptr<IDispatch> object = pending.front();
    pending.pop_front();
    const std::string name = com::testing::DispatchInterfaceName(object.get());
    if (name.empty() || !swept.interfaces.insert(name).second) continue;
    const com::testing::SweepReport report = com::testing::SweepMembers(object.get(), after_each);
    swept.calls += report.calls;
    for (const com::testing::OddAnswer& answer : report.odd) {
      char code[16];
      std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(answer.hr));
      swept.odd.push_back(answer.call.substr(0, 200) + ": " + code);
    }
    pending.insert(pending.begin(), report.handed_back.begin(), report.handed_back.end());
  }
  EXPECT_EQ(chdir(previous), 0);
  return swept;
}

class MemberSweepTest : public ScriptTest {
 protected:
  void SetUp() override {
    ui::testing::TestApplication();  // ShowFileBrowser's dialog, which the sweep's ModalScript cancels
    ScriptTest::SetUp();
  }

  // What the sweep's objects stand on: a device on an image, a target of its own, a CHAP
  // permission and an access rule.
  void PrepareServerState(IDispatch* server) {
    EXPECT_NE(PrepareLine("control Vorlanset -CreateImage:\"C:\\swept.img\" -Size:\"4\"").find("Completed"),
              std::string::npos);
    Prepare("add swept-disk -file:\"C:\\swept.img\"");
    LateBoundCaller caller(server);
    ASSERT_EQ(caller.Method("Refresh", {}), S_OK) << caller.failure().description;
    com::Ptr<IDispatch> bag = Bag({{"DeviceName", "swept-disk"}});
    EXPECT_EQ(caller.Method("CreateTarget", {Variant::Text("swept"), Variant::Text(""), Variant::Dispatch(bag.get())}), S_OK)
        << caller.failure().description;
    EXPECT_EQ(caller.Method("AddCHAP", {Variant::Text(""), Variant::Text("swept-user"), Variant::Text("swept-secret"),
                                        Variant::Text(""), Variant::Text("")}),
              S_OK)
        << caller.failure().description;
    EXPECT_EQ(caller.Method("AddACLRule", {Variant::Text("swept-rule"), Variant::Text("127.0.0.1"), Variant::Text(""),
                                           Variant::Text(""), Variant::Bool(true)}),
              S_OK)
        << caller.failure().description;
  }

  // After each call: the server connected again, as the test made it, when a member changed
  // its address, its login or its connection.
  void Reconnect(IDispatch* server) {
    LateBoundCaller caller(server);
    Variant connected;
    if (caller.Get("Connected", &connected) == S_OK && connected->vt == VT_BOOL && connected->boolVal) return;
    caller.Put("IP", Variant::Text("127.0.0.1"));
    caller.Put("Port", Variant::Int32(control_port_));
    Variant credentials;
    if (caller.Get("AuthentificationInfo", &credentials) == S_OK && credentials->vt == VT_DISPATCH) {
      LateBoundCaller info(credentials->pdispVal);
      info.Put("Login", Variant::Text("root"));
      info.Put("Password", Variant::Text(password_));
      info.Put("IsChap", Variant::Bool(true));
    }
    EXPECT_EQ(caller.Method("Connect", {}), S_OK) << "connected again: " << caller.failure().description;
  }
};

TEST_F(MemberSweepTest, EveryMemberOfEveryClassAnswersBadArgumentsWithAResultOrAReportedFailure) {
  com::Ptr<IDispatch> server = ConnectedServiceServer();
  ASSERT_TRUE(server);
  ASSERT_NO_FATAL_FAILURE(PrepareServerState(server.get()));
  com::Ptr<IDispatch> root = Root();
  const Classes classes = EveryClass(root.get());
  // What the live objects hand back comes before the objects made empty.
  std::deque<com::Ptr<IDispatch>> pending = {server, root};
  pending.insert(pending.end(), classes.made.begin(), classes.made.end());
  const Swept swept = SweepAll(pending, [&] { Reconnect(server.get()); });

  for (const std::string& interface : classes.interfaces) EXPECT_EQ(swept.interfaces.count(interface), 1u) << interface;
  EXPECT_GT(swept.calls, 3000);
  EXPECT_EQ(swept.odd, std::vector<std::string>{});
  // The server still answers as it did.
  LateBoundCaller caller(server.get());
  EXPECT_EQ(caller.Method("Refresh", {}), S_OK) << caller.failure().description;
  EXPECT_NE(DeviceNamed(server.get(), "swept-disk").get(), nullptr);
}

// The same without any server to reach: the root, a server whose address nobody listens on, and
// an object of every creatable class. It needs no child process, so it also runs under a
// memory checker that cannot start one.
class MemberSweepWithoutServerTest : public ModuleTest {
 protected:
  void SetUp() override {
    ui::testing::TestApplication();
    ModuleTest::SetUp();
  }
};

TEST_F(MemberSweepWithoutServerTest, EveryMemberOfEveryClassAnswersBadArgumentsWithAResultOrAReportedFailure) {
  com::Ptr<IDispatch> root;
  ASSERT_EQ(CoCreateInstance(CLSID_LumivaneX, nullptr, CLSCTX_ALL, IID_IDispatch, root.OutVoid()), S_OK);
  // A port bound and never listened on: a connection there is refused at once.
  const int unused = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(unused, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(unused, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(getsockname(unused, reinterpret_cast<sockaddr*>(&address), &length), 0);
  Variant server;
  LateBoundCaller made(root.get());
  ASSERT_EQ(made.Method("CreateServer", {Variant::Text("127.0.0.1"), Variant::Int32(ntohs(address.sin_port))}, &server),
            S_OK);
  const Classes classes = EveryClass(root.get());
  std::deque<com::Ptr<IDispatch>> pending = {com::Ptr<IDispatch>(server->pdispVal), root};
  pending.insert(pending.end(), classes.made.begin(), classes.made.end());
  const Swept swept = SweepAll(pending, {});
  for (const std::string& interface : classes.interfaces) EXPECT_EQ(swept.interfaces.count(interface), 1u) << interface;
  EXPECT_GT(swept.calls, 2000);
  EXPECT_EQ(swept.odd, std::vector<std::string>{});
  close(unused);
}

}  // namespace
}  // namespace lumivanex::testing
