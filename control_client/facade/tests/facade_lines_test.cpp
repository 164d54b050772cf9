// The protocol lines the facade's command functions put on the wire, as a service receives them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/logs/server_logs_receiver.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using storage_service::control::ControlReply;
using test_support::ScriptedControlPeer;

// The scripted peer answering OK to the commands of the tested functions; the line a function
// put on the wire is the last one the peer recorded since the previous look.
class RecordingService {
 public:
  RecordingService() {
    // Words match by prefix, so the one entry "control" covers every line that begins with it,
    // such as the one that deletes a snapshot of dev1.
    for (const char* word : {"list", "getlog", "control", "expfeatures", "addtarget",
                             "getSnapshotsInfo", "deleteSnapshot", "srvctrl", "setnolistenports"}) {
      peer_.Reply(ScriptedControlPeer::Match::kPrefix, word, ControlReply::Ok());
    }
    std::string error;
    // Not ASSERT, which returns from its function and so cannot be used in a constructor.
    EXPECT_TRUE(peer_.Start(&error)) << error;
  }
  HostID Host() const { return HostID(peer_.address(), std::to_string(peer_.control_port())); }
  const std::string& password() const { return peer_.password(); }
  // Compares the peer's count with the count at the previous look. With one line seen and three
  // recorded, it returns the third and counts the second as seen too. If nothing new came, it
  // returns a marker that no command line equals.
  std::string TakeLine() {
    const std::vector<std::string> lines = peer_.Lines();
    std::string line = lines.size() > taken_ ? lines.back() : "<nothing>";
    taken_ = lines.size();
    return line;
  }

 private:
  ScriptedControlPeer peer_;
  size_t taken_ = 0;
};

// The console's facade, logged in to a recording service.
class FacadeLines : public ::testing::Test {
 protected:
  // The table and the profile have to be in place before the login, which is the first command
  // sent. Each test gets a new service, so no line from another test is counted.
  void SetUp() override {
    CLVConnectTransformTo::LoadTable();
    LumivaneFacade::Initialise(Profile::kConsole);
    service_ = std::make_unique<RecordingService>();
    host_ = service_->Host();
    ASSERT_EQ(LumivaneFacade::Login(host_, &response_, "root", service_->password()), 0);
    service_->TakeLine();  // the login
  }
  void TearDown() override { LumivaneFacade::Shutdown(); }

  std::unique_ptr<RecordingService> service_;
  HostID host_;
  CLVResponse response_;
};

TEST_F(FacadeLines, EachFunctionSendsItsCommandsLine) {
  RecordingService& service = *service_;
  const HostID& host = host_;
  CLVResponse& response = response_;
  // Empty on purpose: the log cases look at the line sent and not at the data coming back.
  const SharedPtr<ServerLogsReceiver> noReceiver;

  using namespace LumivaneFacade;
  struct Case {
    const char* what;
    std::function<int()> call;
    // Compared in full, so blanks and the order of options count, as do the two blanks before each
    // getlog option. The log cases show when an offset travels: 5 without a file name is left out,
    // 0 with a name is left out, 7 with a name is sent.
    std::string line;
  } cases[] = {
      {"device list", [&] { return GetListDevice(host, &response, false, 0); }, R"(list -what:"devices")"},
      {"device list with rescan", [&] { return GetListDevice(host, &response, true, 0); },
       R"(list -what:"devices" -rescan:2)"},
      {"current log", [&] { return GetLog(host, &response, "", 5, noReceiver); }, "getlog"},
      {"named log", [&] { return GetLog(host, &response, "a.log", 0, noReceiver); },
       R"(getlog  -LogFileName:"a.log")"},
      {"named log from an offset", [&] { return GetLog(host, &response, "a.log", 7, noReceiver); },
       R"(getlog  -LogFileName:"a.log"  -Offset:"7")"},
      {"snapshot of a module in capitals",
       [&] { return DeleteSnapshot(host, &response, "dev1", "no", "s1", "LSFS", 0); },
       R"(control dev1 -DeleteSnapshot:"s1" -Async:"yes")"},
      {"snapshot of an unknown module",
       [&] { return DeleteSnapshot(host, &response, "dev1", "no", "s1", "Other", 0); }, "control"},
      {"no experimental features", [&] { return SetExpFeaturesTouse(host, &response, "enable", {}); },
       R"(expfeatures -operation:"enable")"},
      {"snapshots without a module",
       [&] { return GetSnapshotsInfo(host, &response, "", "dev1", true, true, 0); },
       R"(<cmd name="getSnapshotsInfo"><deviceID><![CDATA[dev1]]></deviceID><showSysSnapshots><![CDATA[yes]]></showSysSnapshots><showIntSnapshots><![CDATA[yes]]></showIntSnapshots></cmd>)"},
      {"target", [&] { return AddTarget(host, &response, "t1", "a b", true, "d1,d2", 0); },
       R"(addtarget -name:"t1" -alias:"a b" -clustered:yes -devices:"d1,d2")"},
      {"target defined anew", [&] { return RedefineTarget(host, &response, "t1", "a", false, "", 0); },
       R"(redefinetarget -name:"t1" -alias:"a" -clustered:no -devices:"")"},
      {"performance counters", [&] { return GetPerformanceCounters(host, &response, 3, -1); },
       R"(list -what:"PerformanceCounters" -params:"-id:3-time:-1")"},
      {"control login", [&] { return SetSrvCtrlLogin(host, &response, "admin"); },
       R"(srvctrl -set:Login -value:"admin")"},
  };
  // TakeLine after every call keeps the count in step. A case that sent nothing shows the marker
  // and not the line of the case before.
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), 0) << c.what;
    EXPECT_EQ(service.TakeLine(), c.line) << c.what;
  }
}

// A value the line cannot carry refuses its command: nothing reaches the service, the result
// is not the lost-server 1, and the server stays connected for the next command.
TEST_F(FacadeLines, RefusedValuesSendNothing) {
  RecordingService& service = *service_;
  const HostID& host = host_;
  CLVResponse& response = response_;

  using namespace LumivaneFacade;
  // Each value would change the line's meaning. The device id stands bare after "control", so a
  // blank would end it and turn the rest into an option; the alias "a b" above passes because it
  // is quoted. A double quote would close a quoted value early, and a line break would start a
  // second command. The NUL case gives its length, 3, because a plain literal would end at the
  // NUL.
  struct Case {
    const char* what;
    std::function<int()> call;
    const char* reason;
  } cases[] = {
      {"a snapshot id behind a device id with a quote",
       [&] { return DeleteSnapshot(host, &response, "dev1\"", "no", "x\" -Force:\"1", "DDDisk", 0); },
       "'deviceID' holds a double quote"},
      {"a device id with an option behind a blank",
       [&] { return GetDeviceInfoInXML(host, &response, "dev1 -StoredData:yes", 0); },
       "'deviceID' holds a blank"},
      {"a target name with a line break",
       [&] { return AddTarget(host, &response, "t1\r\nremove dev1", "", false, "", 0); },
       "line break"},
      {"a NUL in a value",
       [&] { return GetDeviceInfoInXML(host, &response, std::string("d\0e", 3), 0); }, "NUL"},
  };
  for (const Case& c : cases) {
    // Marks everything recorded so far as seen, so that the marker below proves this call sent
    // nothing.
    service.TakeLine();
    // A fresh response, so the error and its reason can come only from this call.
    response = CLVResponse();
    EXPECT_EQ(c.call(), kResponseRefused) << c.what;
    EXPECT_EQ(service.TakeLine(), "<nothing>") << c.what;
    EXPECT_FALSE(response.IsOK()) << c.what;
    EXPECT_NE(response.GetDescription().find(c.reason), std::string::npos)
        << c.what << ": " << response.GetDescription();
    // A refusal must not be treated like a lost server, which would drop the connection that the
    // next case needs.
    EXPECT_TRUE(HasConnection(host)) << c.what;
  }
  // Stands after the loop because a refused login, unlike a refused command, costs the connection,
  // as the device list then shows with its 1.
  EXPECT_EQ(Login(host, &response, "root x", "password"), kResponseRefused)
      << "a blank in the plain login's name";
  EXPECT_EQ(GetListDevice(host, &response, false, 0), 1) << "a failed login drops the connection";
}

}  // namespace
