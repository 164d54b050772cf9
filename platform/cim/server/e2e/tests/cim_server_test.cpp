// lumivane-cim-server with the test provider module, driven over loopback by wbemcli and by
// raw HTTP: the intrinsic operations and a method call with their answers, authentication,
// HTTPS, refusals of malformed and oversized requests, and a clean stop on SIGTERM.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "build_tree_paths.h"
#include "platform/cim/server/e2e/tests/certificate.h"
#include "platform/os/host.h"
#include "platform/os/tests/hostile_clients.h"
#include "platform/os/tests/temp_folder.h"
#include "tests/support/child_process.h"
#include "tests/support/stopping_line.h"

namespace cimtest {
namespace {

using test_support::ChildProcess;

const std::string kServer = LUMIVANE_BINARY_DIR "/bin/lumivane-cim-server";
const std::string kModule = LUMIVANE_BINARY_DIR "/lib/platform_cim_tests_provider.so";
const std::string kWbemcli = "/usr/bin/wbemcli";
const std::string kUser = "alice";
const std::string kPassword = "Wonder-1and";

const std::string kSystem = "LVTEST_System.Name=\"lab-1\",CreationClassName=\"LVTEST_System\"";
const std::string kVolume1 =
    "LVTEST_Volume.SystemCreationClassName=\"LVTEST_System\",SystemName=\"lab-1\","
    "CreationClassName=\"LVTEST_Volume\",DeviceID=\"vol-1\"";
const std::string kVolume3Keys =
    "SystemCreationClassName=\"LVTEST_System\",SystemName=\"lab-1\",CreationClassName=\"LVTEST_Volume\","
    "DeviceID=\"vol-3\"";
const std::string kVolume3 = "LVTEST_Volume." + kVolume3Keys;
const std::string kVolume2 =
    "LVTEST_Volume.SystemCreationClassName=\"LVTEST_System\",SystemName=\"lab-1\","
    "CreationClassName=\"LVTEST_Volume\",DeviceID=\"vol-2\"";

void replace_all(std::string* text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size())) {
    text->replace(at, from.size(), to);
  }
}

class CimServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kWbemcli)) << "wbemcli (sblim-wbemcli) is not installed";
    ASSERT_FALSE(home_.empty()) << "cannot make a temporary folder";
    write("cimserver_namespaces.conf", "root/lumivane *\ninterop LVTEST_System\n");
    ChildProcess::RunResult added =
        ChildProcess::Run(kServer, {"--home", home_, "--add-user", kUser}, kPassword + "\n");
    ASSERT_EQ(added.exit_status, 0) << added.output;
  }
  void TearDown() override {
    if (server_) {
      EXPECT_EQ(server_->Stop(SIGTERM), 0) << "the server ends cleanly on SIGTERM";
    }
  }

  void write(const std::string& name, const std::string& text) {
    std::ofstream(home_ + "/" + name, std::ios::binary) << text;
  }

  // Starts the server with this planned configuration on ephemeral ports.
  void start(const std::string& planned) {
    write("cimserver_planned.conf", planned);
    server_ = std::make_unique<ChildProcess>();
    std::string error;
    ASSERT_TRUE(server_->Start(
        kServer, {"--home", home_, "--module", kModule, "--http-port", "0", "--https-port", "0"}, &error))
        << error;
    const std::optional<std::string> ready = server_->WaitForLine("ready ", 60'000);
    ASSERT_TRUE(ready) << server_->output();
    ASSERT_EQ(std::sscanf(ready->c_str(), "ready http=%d https=%d", &http_port_, &https_port_), 2) << *ready;
  }

  // Starts the server with the test provider holding each Resize call until the test opens
  // `fifo` for writing and then writes to it or closes it.
  void start_holding(const std::string& fifo, const std::string& planned) {
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::setenv("LVTEST_HOLD_FIFO", fifo.c_str(), 1);
    start(planned);
    ::unsetenv("LVTEST_HOLD_FIFO");
  }

  // A Resize method call whose note "hold" comes back as "hold (resized)".
  static std::string held_resize() {
    const std::string keys =
        "<KEYBINDING NAME=\"SystemCreationClassName\"><KEYVALUE>LVTEST_System</KEYVALUE></KEYBINDING>"
        "<KEYBINDING NAME=\"SystemName\"><KEYVALUE>lab-1</KEYVALUE></KEYBINDING>"
        "<KEYBINDING NAME=\"CreationClassName\"><KEYVALUE>LVTEST_Volume</KEYVALUE></KEYBINDING>"
        "<KEYBINDING NAME=\"DeviceID\"><KEYVALUE>vol-1</KEYVALUE></KEYBINDING>";
    const std::string body =
        "<?xml version=\"1.0\"?><CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\"><MESSAGE ID=\"7\" PROTOCOLVERSION=\"1.0\">"
        "<SIMPLEREQ><METHODCALL NAME=\"Resize\"><LOCALINSTANCEPATH><LOCALNAMESPACEPATH><NAMESPACE NAME=\"root\"/>"
        "<NAMESPACE NAME=\"lumivane\"/></LOCALNAMESPACEPATH><INSTANCENAME CLASSNAME=\"LVTEST_Volume\">" + keys +
        "</INSTANCENAME></LOCALINSTANCEPATH><PARAMVALUE NAME=\"NewSize\"><VALUE>1500</VALUE></PARAMVALUE>"
        "<PARAMVALUE NAME=\"Note\"><VALUE>hold</VALUE></PARAMVALUE></METHODCALL></SIMPLEREQ></MESSAGE></CIM>";
    return "POST /cimom HTTP/1.1\r\nCIMOperation: MethodCall\r\nCIMMethod: Resize\r\n"
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }

  std::string url(const std::string& scheme, int port, bool credentials = true) const {
    return scheme + "://" + (credentials ? kUser + ":" + kPassword + "@" : "") + "127.0.0.1:" +
           std::to_string(port) + "/root/lumivane";
  }

  // wbemcli's output, with the server's address and host name made neutral.
  std::string wbemcli(std::vector<std::string> arguments) {
    ChildProcess::RunResult r = ChildProcess::Run(kWbemcli, arguments);
    std::string out = r.output;
    replace_all(&out, "127.0.0.1:" + std::to_string(http_port_) + "/", "SERVER/");
    replace_all(&out, "127.0.0.1:" + std::to_string(https_port_) + "/", "SERVER/");
    replace_all(&out, os::HostName() + "/root", "HOST/root");
    replace_all(&out, "* " + kWbemcli + ":", "* wbemcli:");
    return out;
  }

  // Sends raw bytes to the HTTP port and reads until the server closes.
  std::string exchange(const std::string& bytes) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(http_port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    for (size_t at = 0; at < bytes.size();) {
      ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    std::string reply;
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) reply.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return reply;
  }

  os::testing::TempFolder home_folder_;
  const std::string home_ = home_folder_.path();
  std::unique_ptr<ChildProcess> server_;
  int http_port_ = 0, https_port_ = 0;
};

struct Command {
  std::vector<std::string> arguments;  // the path argument is written with "@" for the URL
  std::string output;
};

TEST_F(CimServerTest, WbemcliCommandsGetTheExpectedAnswers) {
  start("enableHttpsConnection=false\n");
  const std::string lines_of_volumes =
      "SERVER/root/lumivane:" + kVolume1 + "\nSERVER/root/lumivane:" + kVolume2 + "\n";
  const Command commands[] = {
      {{"ein", "@:LVTEST_Volume"}, lines_of_volumes},
      // A standard superclass covers its subclasses; the property list limits what comes back.
      {{"ei", "@:CIM_StorageVolume", "DeviceID,Label,NumberOfBlocks"},
       "SERVER/root/lumivane:" + kVolume1 + " DeviceID=\"vol-1\",NumberOfBlocks=1000,Label=\"first\"\n"
       "SERVER/root/lumivane:" + kVolume2 + " DeviceID=\"vol-2\",NumberOfBlocks=2000,Label=\"second\"\n"},
      {{"gi", "@:" + kVolume2, "Label,Tags,Ratio,Offset,Grade,Shared,Created"},
       "SERVER/root/lumivane:" + kVolume2 +
           " Label=\"second\",Tags=\"new\",\"test\",Ratio=0.5,Offset=-3,Grade=A,"
           "Created=20260101120000.000000+060,Shared=TRUE\n"},
      {{"ai", "@:" + kSystem, "DeviceID"},
       "HOST/root/lumivane:" + kVolume1 + " DeviceID=\"vol-1\"\nHOST/root/lumivane:" + kVolume2 + " DeviceID=\"vol-2\"\n"},
      {{"ain", "-ac", "LVTEST_SystemVolume", "-arc", "CIM_StorageVolume", "@:" + kSystem},
       "HOST/root/lumivane:" + kVolume1 + "\nHOST/root/lumivane:" + kVolume2 + "\n"},
      {{"ain", "-arc", "LVTEST_System", "@:" + kSystem}, ""},
      {{"ri", "@:" + kVolume2},
       "HOST/root/lumivane:LVTEST_SystemVolume.GroupComponent=" + kSystem + ",PartComponent=" + kVolume2 +
           " GroupComponent=HOST/root/lumivane" + kSystem + ",PartComponent=HOST/root/lumivane" + kVolume2 + "\n"},
      {{"rin", "-ar", "GroupComponent", "@:" + kSystem},
       "HOST/root/lumivane:LVTEST_SystemVolume.GroupComponent=" + kSystem + ",PartComponent=" + kVolume1 + "\n"
       "HOST/root/lumivane:LVTEST_SystemVolume.GroupComponent=" + kSystem + ",PartComponent=" + kVolume2 + "\n"},
      {{"rin", "-ar", "PartComponent", "@:" + kSystem}, ""},
      {{"gc", "@:LVTEST_SystemVolume"}, "SERVER/root/lumivane:LVTEST_SystemVolume GroupComponent=,PartComponent=\n"},
      {{"ei", "@:CIM_Indication"}, ""},
      {{"cm", "@:" + kVolume1, "Resize.NewSize=1500,Note=\"why\""},
       "SERVER/root/lumivane:" + kVolume1 + " Resize: 0, Resized (reference): HOST/root/lumivane" + kVolume1 +
           ", BlocksAdded (uint64): 500, Note (string): why (resized)\n"},
      {{"cm", "@:" + kVolume1, "Resize.NewSize=1200"}, "SERVER/root/lumivane:" + kVolume1 + " Resize: 1\n"},
      {{"cm", "@:" + kVolume2, "Resize.NewSize=2001,Host=LVTEST_System.Name=\"elsewhere\",CreationClassName=\"LVTEST_System\""},
       "SERVER/root/lumivane:" + kVolume2 + " Resize: 3\n"},
      {{"cm", "@:" + kVolume2, "Resize.NewSize=2500,Reasons=\"grow\",\"now\",Host=" + kSystem},
       "SERVER/root/lumivane:" + kVolume2 + " Resize: 0, Resized (reference): HOST/root/lumivane" + kVolume2 +
           ", BlocksAdded (uint64): 500\n"},
      {{"gi", "@:" + kVolume1, "NumberOfBlocks"}, "SERVER/root/lumivane:" + kVolume1 + " NumberOfBlocks=1500\n"},
      {{"ei", "@:NoSuchClass"},
       "*\n* wbemcli: Cim: (5) CIM_ERR_INVALID_CLASS: class 'NoSuchClass' does not exist in root/lumivane\n*\n"},
      {{"gi", "@:LVTEST_Volume.SystemCreationClassName=\"LVTEST_System\",SystemName=\"lab-1\","
              "CreationClassName=\"LVTEST_Volume\",DeviceID=\"vol-9\""},
       "*\n* wbemcli: Cim: (6) CIM_ERR_NOT_FOUND: no instance of LVTEST_Volume has those keys\n*\n"},
      {{"cm", "@:" + kSystem, "RequestStateChange.RequestedState=2"},
       "*\n* wbemcli: Cim: (7) CIM_ERR_NOT_SUPPORTED: LVTEST_System_Provider does not support RequestStateChange\n*\n"},
      {{"ci", "@:" + kVolume3, kVolume3Keys + ",Label=\"third\",Tags=\"a\",\"b\""},
       "SERVER/root/lumivane:" + kVolume3 + "\n"},
      {{"ci", "@:" + kVolume3, kVolume3Keys},
       "*\n* wbemcli: Cim: (11) CIM_ERR_ALREADY_EXISTS: the instance exists already\n*\n"},
      {{"mi", "@:" + kVolume3, "Label=\"renamed\""}, ""},
      {{"gi", "@:" + kVolume3, "Label,Tags"}, "SERVER/root/lumivane:" + kVolume3 + " Label=\"renamed\",Tags=\"a\",\"b\"\n"},
      {{"di", "@:" + kVolume3}, ""},
      {{"di", "@:" + kVolume3}, "*\n* wbemcli: Cim: (6) CIM_ERR_NOT_FOUND: no instance has those keys\n*\n"},
      {{"ein", "@:LVTEST_Volume"}, lines_of_volumes},
      {{"di", "@:" + kSystem},
       "*\n* wbemcli: Cim: (7) CIM_ERR_NOT_SUPPORTED: LVTEST_System_Provider does not support delete_instance\n*\n"},
  };
  for (const Command& c : commands) {
    std::vector<std::string> arguments = c.arguments;
    std::string shown;
    for (std::string& a : arguments) {
      if (!a.empty() && a[0] == '@') a = url("http", http_port_) + a.substr(1);
      shown += a + " ";
    }
    EXPECT_EQ(wbemcli(arguments), c.output) << shown;
  }
}

TEST_F(CimServerTest, ClassNamesFollowTheNamespaceTable) {
  start("enableHttpsConnection=false\n");
  std::string all = wbemcli({"ecn", url("http", http_port_)});
  for (const char* name : {"LVTEST_Volume", "LVTEST_SystemVolume", "LVTEST_VolumeCreated", "CIM_ManagedElement"}) {
    EXPECT_NE(all.find(std::string("SERVER/root/lumivane:") + name + "\n"), std::string::npos) << name << "\n" << all;
  }
  std::string interop = url("http", http_port_);
  replace_all(&interop, "root/lumivane", "interop");
  ChildProcess::RunResult r = ChildProcess::Run(kWbemcli, {"ecn", interop});
  std::string expected;
  for (const char* name : {"CIM_ManagedElement", "CIM_ManagedSystemElement", "CIM_LogicalElement",
                           "CIM_EnabledLogicalElement", "CIM_System", "CIM_ComputerSystem", "LVTEST_System"}) {
    expected += "127.0.0.1:" + std::to_string(http_port_) + "/interop:" + name + "\n";
  }
  EXPECT_EQ(r.output, expected);
  EXPECT_NE(wbemcli({"ein", interop + ":LVTEST_Volume"}).find("(5) CIM_ERR_INVALID_CLASS"), std::string::npos);
  EXPECT_NE(wbemcli({"ein", interop + ":LVTEST_System"}).find("LVTEST_System.Name=\"lab-1\""), std::string::npos);
}

TEST_F(CimServerTest, RequestsWithoutValidCredentialsGet401) {
  start("enableHttpsConnection=false\n");
  EXPECT_EQ(wbemcli({"ein", url("http", http_port_, false) + ":LVTEST_System"}),
            "*\n* wbemcli: Http Exception: Username/password required.\n*\n");
  std::string wrong = "http://" + kUser + ":wrong@127.0.0.1:" + std::to_string(http_port_) + "/root/lumivane";
  EXPECT_EQ(wbemcli({"ein", wrong + ":LVTEST_System"}), "*\n* wbemcli: Http Exception: Invalid username/password.\n*\n");
  std::string reply = exchange("POST /cimom HTTP/1.1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(reply.rfind("HTTP/1.1 401 Unauthorized\r\n", 0), 0u) << reply;
  EXPECT_NE(reply.find("WWW-Authenticate: Basic realm=\"lumivane-cim-server\""), std::string::npos);
}

TEST_F(CimServerTest, AuthenticationCanBeSwitchedOff) {
  start("enableAuthentication=false\nenableHttpsConnection=false\n");
  EXPECT_EQ(wbemcli({"ein", url("http", http_port_, false) + ":LVTEST_System"}),
            "SERVER/root/lumivane:" + kSystem + "\n");
}

// The server's log (its standard error) names the process that stopped it.
TEST_F(CimServerTest, SaysWhoStoppedIt) {
  start("enableHttpsConnection=false\n");
  ASSERT_TRUE(server_->Signal(SIGTERM));
  EXPECT_EQ(server_->WaitForExit(60'000), 0) << server_->output();
  EXPECT_NE(server_->output().find("lumivane-cim-server: " + test_support::StoppingLineFromHere("SIGTERM")),
            std::string::npos)
      << server_->output();
  server_.reset();
}

TEST_F(CimServerTest, HttpsServesWithTheConfiguredCertificate) {
  ASSERT_TRUE(make_self_signed_certificate(home_ + "/server.key", home_ + "/server.cert"));
  start("sslCertificateFilePath=server.cert\r\nenableHttpsConnection=true\r\nenableHttpConnection=false\r\n"
        "sslKeyFilePath=" + home_ + "/server.key");
  EXPECT_EQ(http_port_, 0) << "HTTP is switched off";
  ASSERT_NE(https_port_, 0);
  EXPECT_EQ(wbemcli({"-noverify", "ein", url("https", https_port_) + ":LVTEST_System"}),
            "SERVER/root/lumivane:" + kSystem + "\n");
  EXPECT_NE(wbemcli({"ein", url("https", https_port_) + ":LVTEST_System"}).find("certificate"), std::string::npos)
      << "without -noverify the self-signed certificate is refused by the client";
}

TEST_F(CimServerTest, MalformedAndOversizedRequestsAreRefusedAndTheServerGoesOn) {
  start("enableAuthentication=false\nenableHttpsConnection=false\n");
  // Each request asks the server to close afterwards, so that the exchange ends with its reply.
  auto post = [](const std::string& body, const std::string& extra = "Connection: close\r\n") {
    return "POST /cimom HTTP/1.1\r\nCIMOperation: MethodCall\r\nContent-Type: application/xml\r\n" + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  const std::string good_body =
      "<?xml version=\"1.0\"?><CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\"><MESSAGE ID=\"9\" PROTOCOLVERSION=\"1.0\">"
      "<SIMPLEREQ><IMETHODCALL NAME=\"EnumerateInstanceNames\"><LOCALNAMESPACEPATH><NAMESPACE NAME=\"root\"/>"
      "<NAMESPACE NAME=\"lumivane\"/></LOCALNAMESPACEPATH><IPARAMVALUE NAME=\"ClassName\">"
      "<CLASSNAME NAME=\"LVTEST_System\"/></IPARAMVALUE></IMETHODCALL></SIMPLEREQ></MESSAGE></CIM>";
  std::string huge_entities = "<?xml version=\"1.0\"?><!DOCTYPE CIM [<!ENTITY a \"" + std::string(1000, 'a') +
                              "\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><CIM>&b;</CIM>";
  struct Case {
    std::string request;
    std::string status_line;
    std::string marker;  // a header or body text the reply must carry
  } cases[] = {
      {"NONSENSE\r\n\r\n", "HTTP/1.1 400 Bad Request", "malformed request line"},
      {post("<CIM><MESSAGE>"), "HTTP/1.1 400 Bad Request", "CIMError: request-not-well-formed"},
      {post(huge_entities), "HTTP/1.1 400 Bad Request", "CIMError: request-not-valid"},
      {post("<CIM/>"), "HTTP/1.1 400 Bad Request", "CIMError: request-not-valid"},
      {post(good_body, "Connection: close\r\nContent-Length: 999999999\r\n"), "HTTP/1.1 400 Bad Request",
       "conflicting Content-Length"},
      {"POST /cimom HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n", "HTTP/1.1 413 Payload Too Large", "exceeds"},
      {"POST /cimom HTTP/1.1\r\nX: " + std::string(20000, 'x') + "\r\n\r\n", "HTTP/1.1 413 Payload Too Large",
       "headers exceed"},
      {"POST /cimom HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", "HTTP/1.1 501 Not Implemented",
       "chunked"},
      {"GET /cimom HTTP/1.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", "Allow: POST, M-POST"},
      {"POST /cimom HTTP/1.1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 400 Bad Request",
       "CIMError: unsupported-operation"},
  };
  for (const Case& c : cases) {
    std::string reply = exchange(c.request);
    EXPECT_EQ(reply.substr(0, reply.find("\r\n")), c.status_line) << c.request.substr(0, 60);
    EXPECT_NE(reply.find(c.marker), std::string::npos) << reply;
  }
  // Two requests on one kept-alive connection, then the server still answers.
  std::string both = exchange(post(good_body, "") + post(good_body));
  size_t first = both.find("HTTP/1.1 200 OK");
  ASSERT_NE(first, std::string::npos) << both;
  EXPECT_NE(both.find("HTTP/1.1 200 OK", first + 1), std::string::npos) << both;
  EXPECT_NE(both.find("<INSTANCENAME CLASSNAME=\"LVTEST_System\">"), std::string::npos);
  EXPECT_EQ(wbemcli({"ein", url("http", http_port_, false) + ":LVTEST_System"}), "SERVER/root/lumivane:" + kSystem + "\n");
}

TEST_F(CimServerTest, SlowClientsNeverLockOutOneThatAuthenticates) {
  start("enableHttpsConnection=false\nmaxConnections=64\n");
  // Request heads that never end hold their connections until the read time runs out; they
  // may take 48 of the 64 slots, the oldest making room for each newcomer.
  std::vector<os::testing::LoopbackClient> slow;
  for (int i = 0; i < 100; ++i) {
    slow.emplace_back(static_cast<uint16_t>(http_port_), "127.0.0.2");
    ASSERT_TRUE(slow.back().connected() && slow.back().Send("POST /cimom HTTP/1.1\r\nHost: x\r\n")) << i;
  }
  EXPECT_EQ(wbemcli({"ein", url("http", http_port_) + ":LVTEST_System"}), "SERVER/root/lumivane:" + kSystem + "\n");
  // Connections are taken in turn: the oldest slow ones gave way to the newcomers, each with an
  // answer its client may retry.
  for (int i = 0; i < 100 - 48; ++i) {
    const std::string answer = slow[static_cast<size_t>(i)].ReceiveThrough("\r\n\r\n");
    EXPECT_EQ(answer.rfind("HTTP/1.1 503 Service Unavailable\r\n", 0), 0u) << i << ": " << answer;
    EXPECT_NE(answer.find("Retry-After: 1\r\n"), std::string::npos) << i << ": " << answer;
  }
}

// Many clients at once on a server with room for four: every one gets an answer, the request's
// or a 503 it may retry; none is dropped without one.
TEST_F(CimServerTest, EveryClientGetsAnAnswerWhenTheServerIsBusy) {
  start("enableHttpsConnection=false\nmaxConnections=4\n");
  const std::string body =
      "<?xml version=\"1.0\"?><CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\"><MESSAGE ID=\"9\" PROTOCOLVERSION=\"1.0\">"
      "<SIMPLEREQ><IMETHODCALL NAME=\"EnumerateInstanceNames\"><LOCALNAMESPACEPATH><NAMESPACE NAME=\"root\"/>"
      "<NAMESPACE NAME=\"lumivane\"/></LOCALNAMESPACEPATH><IPARAMVALUE NAME=\"ClassName\">"
      "<CLASSNAME NAME=\"LVTEST_System\"/></IPARAMVALUE></IMETHODCALL></SIMPLEREQ></MESSAGE></CIM>";
  const std::string request = "POST /cimom HTTP/1.1\r\nCIMOperation: MethodCall\r\nConnection: close\r\n"
                              "Authorization: Basic YWxpY2U6V29uZGVyLTFhbmQ=\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
  // Slow clients hold the slots of connections that have not authenticated yet.
  std::vector<std::unique_ptr<os::testing::LoopbackClient>> slow;
  for (int i = 0; i < 3; ++i) {
    slow.push_back(std::make_unique<os::testing::LoopbackClient>(static_cast<uint16_t>(http_port_)));
    ASSERT_TRUE(slow.back()->Send("POST /cimom HTTP/1.1\r\n")) << i;
  }
  constexpr int kClients = 60;
  std::vector<std::string> answers(kClients);
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&, i] {
      os::testing::LoopbackClient client(static_cast<uint16_t>(http_port_));
      if (client.connected() && client.Send(request)) answers[static_cast<size_t>(i)] = client.ReceiveThrough("\r\n\r\n");
    });
  }
  for (std::thread& client : clients) client.join();
  int busy = 0;
  for (int i = 0; i < kClients; ++i) {
    const std::string& answer = answers[static_cast<size_t>(i)];
    const bool served = answer.rfind("HTTP/1.1 200 OK\r\n", 0) == 0;
    const bool refused = answer.rfind("HTTP/1.1 503 Service Unavailable\r\n", 0) == 0 &&
                         answer.find("Retry-After: 1\r\n") != std::string::npos;
    EXPECT_TRUE(served || refused) << "client " << i << " got '" << answer << "'";
    busy += refused ? 1 : 0;
  }
  for (const auto& client : slow) {
    const std::string answer = client->ReceiveThrough("\r\n\r\n");
    EXPECT_EQ(answer.rfind("HTTP/1.1 503 Service Unavailable\r\n", 0), 0u) << answer;
  }
  EXPECT_EQ(wbemcli({"ein", url("http", http_port_) + ":LVTEST_System"}), "SERVER/root/lumivane:" + kSystem + "\n")
      << busy << " of " << kClients << " were told to retry";
}

// Wrong credentials from one source are answered later each time, up to the limit; a request
// without credentials (a client's first, which asks what to send) does not count.
TEST_F(CimServerTest, WrongCredentialsAreAnsweredMoreSlowlyEachTime) {
  start("enableHttpsConnection=false\nfailedLoginDelayMilliseconds=40\nfailedLoginDelayLimitMilliseconds=160\n");
  const std::string wrong = "POST /cimom HTTP/1.1\r\nConnection: close\r\n"
                            "Authorization: Basic YWxpY2U6d3Jvbmc=\r\nContent-Length: 0\r\n\r\n";
  const std::string none = "POST /cimom HTTP/1.1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
  const struct {
    const std::string* request;
    int at_least_ms;
  } tries[] = {{&none, 0}, {&wrong, 40}, {&wrong, 80}, {&none, 0}, {&wrong, 160}, {&wrong, 160}};
  for (const auto& attempt : tries) {
    const auto started = std::chrono::steady_clock::now();
    const std::string reply = exchange(*attempt.request);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    EXPECT_EQ(reply.rfind("HTTP/1.1 401 Unauthorized\r\n", 0), 0u) << reply;
    EXPECT_GE(took.count(), attempt.at_least_ms);
  }
  // The right password is still answered.
  EXPECT_EQ(wbemcli({"ein", url("http", http_port_) + ":LVTEST_System"}), "SERVER/root/lumivane:" + kSystem + "\n");
}

// Guesses sent on many connections at once are answered one after another, each its delay after
// the one before: without that, twelve wrong passwords sent together were all answered within
// one delay, and a guesser only had to open more connections.
TEST_F(CimServerTest, WrongCredentialsSentAtOnceAreAnsweredInTurn) {
  start("enableHttpsConnection=false\nfailedLoginDelayMilliseconds=20\nfailedLoginDelayLimitMilliseconds=80\n");
  const std::string wrong = "POST /cimom HTTP/1.1\r\nConnection: close\r\n"
                            "Authorization: Basic YWxpY2U6d3Jvbmc=\r\nContent-Length: 0\r\n\r\n";
  constexpr int kGuesses = 12;
  std::vector<os::testing::LoopbackClient> guesses;
  for (int i = 0; i < kGuesses; ++i) guesses.emplace_back(static_cast<uint16_t>(http_port_));
  const auto started = std::chrono::steady_clock::now();
  for (os::testing::LoopbackClient& guess : guesses) ASSERT_TRUE(guess.connected() && guess.Send(wrong));
  for (os::testing::LoopbackClient& guess : guesses) {
    const std::string reply = guess.ReceiveThrough("\r\n\r\n");
    EXPECT_EQ(reply.rfind("HTTP/1.1 401 Unauthorized\r\n", 0), 0u) << reply;
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  // 20 + 40 + ten times 80 milliseconds, one after another.
  EXPECT_GE(took.count(), 860);
  // The right password is answered at once all the same.
  EXPECT_EQ(wbemcli({"ein", url("http", http_port_) + ":LVTEST_System"}), "SERVER/root/lumivane:" + kSystem + "\n");
}

// A connection waiting out the delay of its wrong credentials that gives way to a newcomer is
// told at once that the server is busy, not what its credentials came to, and its thread ends:
// before, each kept waiting and then answered 401, so guesses on ever more connections were
// all answered and held a thread each (198 threads for 200 guesses).
TEST_F(CimServerTest, AWaitingWrongLoginGivesWayWithABusyAnswer) {
  start("enableHttpsConnection=false\nmaxConnections=4\nfailedLoginDelayMilliseconds=60000\n"
        "failedLoginDelayLimitMilliseconds=60000\n");
  os::testing::LoopbackClient guess(static_cast<uint16_t>(http_port_));
  ASSERT_TRUE(guess.connected() && guess.Send("POST /cimom HTTP/1.1\r\nConnection: close\r\n"
                                              "Authorization: Basic YWxpY2U6d3Jvbmc=\r\nContent-Length: 0\r\n\r\n"));
  // Three newcomers fill the share of connections that have not authenticated (three of four).
  std::vector<os::testing::LoopbackClient> newcomers;
  for (int i = 0; i < 3; ++i) {
    newcomers.emplace_back(static_cast<uint16_t>(http_port_));
    ASSERT_TRUE(newcomers.back().connected() && newcomers.back().Send("POST /cimom HTTP/1.1\r\n")) << i;
  }
  const std::string reply = guess.ReceiveThrough("\r\n\r\n");
  EXPECT_EQ(reply.rfind("HTTP/1.1 503 Service Unavailable\r\n", 0), 0u) << reply;
  EXPECT_NE(reply.find("Retry-After: 1\r\n"), std::string::npos) << reply;
}

TEST_F(CimServerTest, ARequestMustArriveWholeWithinItsReadTimeHoweverItTrickles) {
  start("enableHttpsConnection=false\nrequestReadSeconds=1\n");
  os::testing::LoopbackClient trickling(static_cast<uint16_t>(http_port_));
  ASSERT_TRUE(trickling.connected());
  // A byte every 50 ms: the connection is never idle for long, but 60 bytes take 3 s.
  const std::string head = "POST /cimom HTTP/1.1\r\nHost: x\r\nX-Padding: " + std::string(60, 'p');
  bool answered = false;
  for (size_t i = 0; i < 60 && !answered; ++i) {
    if (!trickling.Send(head.substr(i, 1))) break;
    pollfd ready{trickling.fd(), POLLIN, 0};
    answered = ::poll(&ready, 1, 50) == 1;
  }
  ASSERT_TRUE(answered);
  EXPECT_EQ(trickling.ReceiveThrough("\r\n"), "HTTP/1.1 408 Request Timeout\r\n");
  EXPECT_TRUE(trickling.ClosedByServer());
}

TEST_F(CimServerTest, CredentialsAreCheckedBeforeTheBodyIsRead) {
  start("enableHttpsConnection=false\n");
  const std::string head = "POST /cimom HTTP/1.1\r\nCIMOperation: MethodCall\r\nContent-Length: 4000000\r\n";
  for (const std::string& credentials : {std::string(), std::string("Authorization: Basic YWxpY2U6d3Jvbmc=\r\n")}) {
    os::testing::LoopbackClient client(static_cast<uint16_t>(http_port_));
    ASSERT_TRUE(client.connected() && client.Send(head + credentials + "\r\n"));
    EXPECT_EQ(client.ReceiveThrough("\r\n"), "HTTP/1.1 401 Unauthorized\r\n") << credentials;
    EXPECT_TRUE(client.ClosedByServer());
  }
}

TEST_F(CimServerTest, OnSigtermARunningRequestIsAnsweredWithinTheGrace) {
  const std::string fifo = home_ + "/hold";
  start_holding(fifo, "enableAuthentication=false\nenableHttpsConnection=false\n");
  os::testing::LoopbackClient caller(static_cast<uint16_t>(http_port_));
  os::testing::LoopbackClient idle(static_cast<uint16_t>(http_port_));
  ASSERT_TRUE(caller.Send(held_resize()));
  const int hold = ::open(fifo.c_str(), O_WRONLY);  // opens once the provider holds the call
  ASSERT_GE(hold, 0);
  std::unique_ptr<ChildProcess> server = std::move(server_);
  int exit_code = -2;
  std::thread stopping([&] { exit_code = server->Stop(SIGTERM); });
  // The idle connection ends at once; the running request is answered when it completes.
  EXPECT_TRUE(idle.ClosedByServer());
  ::close(hold);
  const std::string answer = caller.ReceiveThrough("</CIM>");
  stopping.join();
  EXPECT_NE(answer.find("HTTP/1.1 200 OK"), std::string::npos) << answer;
  EXPECT_NE(answer.find("hold (resized)"), std::string::npos) << answer;
  EXPECT_EQ(exit_code, 0);
}

// A request that outlasts the grace does not keep the server: it ends with exit code 1 while
// the provider still holds the call, and the caller's connection is cut unanswered.
TEST_F(CimServerTest, OnSigtermARequestThatOutlastsTheGraceIsCutAndTheServerEnds) {
  const std::string fifo = home_ + "/hold";
  start_holding(fifo, "enableAuthentication=false\nenableHttpsConnection=false\nshutdownGraceSeconds=1\n");
  os::testing::LoopbackClient caller(static_cast<uint16_t>(http_port_));
  ASSERT_TRUE(caller.Send(held_resize()));
  const int hold = ::open(fifo.c_str(), O_WRONLY);  // opens once the provider holds the call
  ASSERT_GE(hold, 0);
  std::unique_ptr<ChildProcess> server = std::move(server_);
  EXPECT_EQ(server->Stop(SIGTERM), 1) << "the server ends with the call still held";
  EXPECT_EQ(caller.ReceiveThrough("</CIM>"), "") << "the held call was never answered";
  ::close(hold);
}

TEST_F(CimServerTest, ARequestCrowdedWithAttributesIsRefusedBeforeItIsParsed) {
  start("enableAuthentication=false\nenableHttpsConnection=false\n");
  auto request = [](size_t extra_attributes) {
    std::string crowded;
    for (size_t i = 0; i < extra_attributes; ++i) crowded += " a" + std::to_string(i) + "=\"\"";
    const std::string body =
        "<?xml version=\"1.0\"?><CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\"><MESSAGE ID=\"9\" PROTOCOLVERSION=\"1.0\">"
        "<SIMPLEREQ><IMETHODCALL NAME=\"EnumerateInstanceNames\"><LOCALNAMESPACEPATH><NAMESPACE NAME=\"root\"/>"
        "<NAMESPACE NAME=\"lumivane\"/></LOCALNAMESPACEPATH><IPARAMVALUE NAME=\"ClassName\">"
        "<CLASSNAME NAME=\"LVTEST_System\"" + crowded + "/></IPARAMVALUE></IMETHODCALL></SIMPLEREQ></MESSAGE></CIM>";
    return "POST /cimom HTTP/1.1\r\nCIMOperation: MethodCall\r\nContent-Type: application/xml\r\nConnection: close\r\n"
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  const std::string refused = exchange(request(20000));
  EXPECT_EQ(refused.substr(0, refused.find("\r\n")), "HTTP/1.1 400 Bad Request");
  EXPECT_NE(refused.find("CIMError: request-not-valid"), std::string::npos) << refused.substr(0, 400);
  EXPECT_NE(refused.find("more than 512 attributes"), std::string::npos) << refused.substr(0, 400);
  // An element with a few attributes more than the request's grammar knows is read as ever.
  const std::string served = exchange(request(20));
  EXPECT_EQ(served.substr(0, served.find("\r\n")), "HTTP/1.1 200 OK") << served.substr(0, 400);
  EXPECT_NE(served.find("<INSTANCENAME CLASSNAME=\"LVTEST_System\">"), std::string::npos);
}

TEST_F(CimServerTest, StartUpFaultsNameWhatIsWrong) {
  write("cimserver_planned.conf", "httpPort=many\n");
  ChildProcess::RunResult bad_config = ChildProcess::Run(kServer, {"--home", home_, "--module", kModule});
  EXPECT_EQ(bad_config.exit_status, 1);
  EXPECT_EQ(bad_config.output, "lumivane-cim-server: '" + home_ +
                                   "/cimserver_planned.conf' line 1: 'many' is not a valid value of httpPort\n");
  write("cimserver_planned.conf", "httpPort=0\nenableAuthentification=false\n");
  ChildProcess::RunResult misspelt = ChildProcess::Run(kServer, {"--home", home_, "--module", kModule});
  EXPECT_EQ(misspelt.exit_status, 1);
  EXPECT_EQ(misspelt.output, "lumivane-cim-server: '" + home_ +
                                 "/cimserver_planned.conf' line 2: 'enableAuthentification' is no key of the planned "
                                 "configuration\n");
  write("cimserver_planned.conf", "enableHttpConnection=false\nenableHttpsConnection=true\n");
  ChildProcess::RunResult nothing = ChildProcess::Run(kServer, {"--home", home_, "--module", kModule});
  EXPECT_EQ(nothing.exit_status, 1);
  EXPECT_NE(nothing.output.find("lumivane-cim-server: neither HTTP nor HTTPS is enabled in the planned configuration\n"),
            std::string::npos)
      << nothing.output;
  write("cimserver_planned.conf", "");
  ChildProcess::RunResult no_module =
      ChildProcess::Run(kServer, {"--home", home_, "--module", home_ + "/missing.so"});
  EXPECT_EQ(no_module.exit_status, 1);
  EXPECT_EQ(no_module.output.rfind("lumivane-cim-server: cannot load provider module '" + home_ + "/missing.so': ", 0), 0u)
      << no_module.output;
  ChildProcess::RunResult no_password = ChildProcess::Run(kServer, {"--home", home_, "--add-user", "bob"}, "");
  EXPECT_EQ(no_password.exit_status, 1);
  EXPECT_EQ(no_password.output, "lumivane-cim-server: no password on standard input\n");
  ChildProcess::RunResult usage = ChildProcess::Run(kServer, {"--module", kModule});
  EXPECT_EQ(usage.exit_status, 2);
}

}  // namespace
}  // namespace cimtest
