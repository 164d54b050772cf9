#include "automation/core/server/tests/script_fixture.h"

#include <signal.h>

#include <fstream>
#include <sstream>

#include "control_client/command_transform.h"
#include "control_client/connection/lv_socket.h"
#include "control_client/connection/sockets_storage.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "platform/com/runtime.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"
#include "tests/support/loopback_service.h"

namespace lumivanex::testing {

com::Variant Property(IDispatch* object, const std::string& name) {
  com::testing::LateBoundCaller caller(object);
  com::Variant value;
  EXPECT_EQ(caller.Get(name, &value), S_OK) << name << ": " << caller.failure().description;
  return value;
}

std::string TextProperty(IDispatch* object, const std::string& name) {
  const com::Variant value = Property(object, name);
  return value->vt == VT_BSTR ? com::ToUtf8(value->bstrVal) : "<not a text>";
}

std::vector<std::string> Texts(IDispatch* collection, const std::string& property) {
  std::vector<std::string> texts;
  com::testing::LateBoundCaller(collection).ForEach([&](const VARIANT& element) {
    texts.push_back(element.vt == VT_DISPATCH ? TextProperty(element.pdispVal, property) : "<no object>");
  });
  return texts;
}

com::Ptr<IDispatch> DeviceNamed(IDispatch* server, const std::string& name) {
  com::Variant devices = Property(server, "Devices");
  com::Ptr<IDispatch> found;
  if (devices->vt != VT_DISPATCH) return found;
  com::testing::LateBoundCaller(devices->pdispVal).ForEach([&](const VARIANT& element) {
    if (element.vt == VT_DISPATCH && TextProperty(element.pdispVal, "Name") == name) {
      found = com::Ptr<IDispatch>(element.pdispVal);
    }
  });
  return found;
}

void ScriptTest::SetUp() {
  ModuleTest::SetUp();
  PrepareData();
  StartService();
  CLVConnectTransformTo::LoadTable();
  LumivaneFacade::Initialise(Profile::kAutomation);
  CLVResponse reply(Profile::kAutomation);
  ASSERT_EQ(LumivaneFacade::Login(host_, &reply, "root", password_), 0);
  ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
}

void ScriptTest::TearDown() {
  held_.clear();
  LumivaneFacade::Shutdown();
  CoFreeUnusedLibraries();
  if (service_.IsRunning()) service_.Stop(SIGTERM);
  ModuleTest::TearDown();
}

void ScriptTest::StartService() {
  test_support::LoopbackServicePorts ports;
  std::string error;
  ASSERT_TRUE(test_support::StartLoopbackService(service_, data_.path(), &ports, &error, {"--demo-image", "8"}))
      << error;
  control_port_ = ports.control;
  iscsi_port_ = ports.iscsi;
  password_ = ports.password;
  host_ = HostID("127.0.0.1", std::to_string(control_port_));
}

void ScriptTest::StopService() { service_.Stop(SIGKILL); }

com::Ptr<IDispatch> ScriptTest::Root() {
  com::Ptr<IDispatch> root;
  EXPECT_EQ(CoCreateInstance(CLSID_LumivaneX, nullptr, CLSCTX_ALL, IID_IDispatch, root.OutVoid()), S_OK);
  held_.push_back(root);
  return root;
}

com::Ptr<IDispatch> ScriptTest::Server(const std::string& ip, LONG port, const std::string& password) {
  com::testing::LateBoundCaller root(Root().get());
  com::Variant made;
  EXPECT_EQ(root.Method("CreateServer", {com::Variant::Text(ip), com::Variant::Int32(port)}, &made), S_OK)
      << root.failure().description;
  if (made->vt != VT_DISPATCH) return {};
  com::Ptr<IDispatch> server(made->pdispVal);
  com::Ptr<IDispatch> credentials(Property(server.get(), "AuthentificationInfo")->pdispVal);
  com::testing::LateBoundCaller info(credentials.get());
  EXPECT_EQ(info.Put("Login", com::Variant::Text("root")), S_OK);
  EXPECT_EQ(info.Put("Password", com::Variant::Text(password)), S_OK);
  return server;
}

com::Ptr<IDispatch> ScriptTest::ConnectedServiceServer() {
  com::Ptr<IDispatch> server = ServiceServer();
  com::testing::LateBoundCaller caller(server.get());
  EXPECT_EQ(caller.Method("Connect", {}), S_OK) << caller.failure().description;
  return server;
}

bool ScriptTest::LogsIn(const std::string& target, const std::string& initiator, const std::string& chapName,
                        const std::string& chapSecret, const std::string& targetChapName,
                        const std::string& targetChapSecret) {
  storage_service::e2e::IscsiSession session;
  const storage_service::e2e::IscsiSession::Chap chap{chapName, chapSecret, targetChapName, targetChapSecret};
  std::string error;
  return session.Connect(iscsi_port_, target, initiator, &error, chapName.empty() ? nullptr : &chap);
}

void ScriptTest::EnableLog(LONG level) {
  com::testing::LateBoundCaller root(Root().get());
  ASSERT_EQ(root.Method("LogEnableEx", {com::Variant::Text("script.log"), com::Variant::Text(logs_.path() + "/"),
                                        com::Variant::Bool(false), com::Variant::Int32(level)}),
            S_OK)
      << root.failure().description;
}

std::string ScriptTest::LogText() const {
  std::ifstream file(logs_.Path("script.log"));
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

int ScriptTest::LogCount(const std::string& part) const {
  const std::string text = LogText();
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

void ScriptTest::Prepare(const std::string& commandXml) {
  CLVResponse reply(Profile::kAutomation);
  ASSERT_EQ(LumivaneFacade::SendCommand(host_, &reply, commandXml), 0);
  ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
}

std::string ScriptTest::PrepareLine(const HostID& host, const std::string& line) {
  CLVSocket* socket = LumivaneFacade::SocketsStorage().GetSocket(host.GetKey(), 0);
  std::string reply;
  EXPECT_NE(socket, nullptr) << "the test's own connection";
  if (socket == nullptr) return reply;
  EXPECT_EQ(socket->Send(line + "\r\n"), 0) << line;
  EXPECT_GT(socket->ReceiveText(reply, CLVSocket::kModeWholeReply), 0) << line;
  return reply;
}

void ScriptTest::MakeMirroredDevice(const std::string& name, const std::string& target, const std::string& nodes) {
  const std::string image = "images\\" + name + ".img";
  EXPECT_NE(PrepareLine("control Duplane -CreateImage:\"" + image + "\" -Size:\"4\"").find("CreateImage=Completed"),
            std::string::npos);
  EXPECT_NE(PrepareLine("control Duplane -CreateHeader:\"\" -DeviceHeaderPath:\"" + image + "\" -file:\"C:\\" + image +
                        "\" -size:\"4\" -name:\"" + name + "\" " + nodes)
                .find("CreateHeader=Completed"),
            std::string::npos);
  const std::string reply = PrepareLine("add " + name + " " + target + " -module:\"Du Plane\" -file:\"" + image + "\"");
  EXPECT_EQ(reply.rfind("200", 0), 0u) << reply;
}

std::string ScriptTest::LocalNodeOnly() const {
  return "-PartnerTargetName:\"#p0=iqn.local\" -Priority:\"#p0=1\" -PartnerIP:\"#p0=127.0.0.1:sync:" +
         std::to_string(iscsi_port_) +
         ":1\" -AuthChapType:\"#p0=None\" -AuthChapLogin:\"#p0=\" -AuthChapPassword:\"#p0=\" -AuthMChapName:\"#p0=\""
         " -AuthMChapSecret:\"#p0=\"";
}

std::vector<std::string> ScriptTest::Names(IDispatch* object, const std::string& property) {
  com::Variant collection = Property(object, property);
  std::vector<std::string> names;
  if (collection->vt != VT_DISPATCH) return names;
  com::testing::LateBoundCaller caller(collection->pdispVal);
  EXPECT_EQ(caller.ForEach([&](const VARIANT& element) {
              com::Ptr<IDispatch> item;
              if (element.vt == VT_DISPATCH) {
                item = com::Ptr<IDispatch>(element.pdispVal);
              } else if (element.vt == VT_UNKNOWN) {
                element.punkVal->QueryInterface(IID_IDispatch, item.OutVoid());
              }
              names.push_back(item.get() ? TextProperty(item.get(), "Name") : "<no object>");
            }),
            S_OK);
  return names;
}

}  // namespace lumivanex::testing
