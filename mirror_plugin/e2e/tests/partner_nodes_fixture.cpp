/*
 * Starts the storage nodes for each test and drives them over their control protocol. SetUp logs
 * in to node 2 and adds two targets over the demo device there, one asking for CHAP and one for
 * mutual CHAP. Commands go through the connection LogIn stored for a node, so a test that restarts
 * a node logs in again before asking it anything. Connection and Chap fill a transport's
 * parameters from the same constants SetUp gave the targets, which is why the logins match.
 */
#include "mirror_plugin/e2e/tests/partner_nodes_fixture.h"

#include <cstring>
#include <map>
#include <memory>

#include "control_client/connection/lv_socket.h"
#include "foundation/logging/log_sink.h"
#include "platform/storage_service/node/testing/loopback_node.h"

namespace duplane::e2e {
namespace {

// Cuts the text to leave room for the terminator: "abcde" in a field of 4 becomes "abc" and a
// zero.
template <size_t N>
void PutText(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The logged-in control connections of the test, by node.
std::map<size_t, std::unique_ptr<CLVSocket>>& Connections() {
  // Outlives each fixture object, so TearDown has to empty it or the next test would find
  // connections to the previous test's nodes.
  static std::map<size_t, std::unique_ptr<CLVSocket>> connections;
  return connections;
}

}  // namespace

void PartnerNodesTest::SetUp() {
  std::string error;
  ASSERT_TRUE(nodes_.StartAll(&error)) << error;
  LogIn(2);
  for (const auto& [target, peer] : {std::pair{kChapTarget, false}, std::pair{kMutualTarget, true}}) {
    std::string line = "addtarget -name:\"";
    line.append(target).append("\" -devices:\"demo\"");
    ASSERT_EQ(Line(2, line).GetCode(), 200) << line;
    line = "permission -cmd:add -TargetName:\"";
    line.append(target).append("\" -initiator:\"*\" -chapName:\"").append(kChapName);
    line.append("\" -chapSecret:\"").append(kChapSecret).append("\"");
    if (peer) {
      line.append(" -peerName:\"").append(kTargetChapName).append("\" -peerSecret:\"");
      line.append(kTargetChapSecret).append("\"");
    }
    ASSERT_EQ(Line(2, line).GetCode(), 200) << line;
  }
}

void PartnerNodesTest::TearDown() {
  Connections().clear();
  if (service_running_) service_.Stop();
}

void PartnerNodesTest::LogIn(size_t n) {
  test_support::StorageNode& node = nodes_.node(n);
  auto socket = std::make_unique<CLVSocket>(Profile::kConsole, SilentLogSink());
  std::string text;
  ASSERT_EQ(socket->Connect(node.address, node.control_port, "e2e"), 0);
  // The node's greeting is read first; left unread, it would be taken for the reply to the login.
  ASSERT_GT(socket->ReceiveText(text, CLVSocket::kModeWholeReply), 0);
  const std::string password = storage_service::testing::ReadControlPassword(node.data_folder);
  ASSERT_EQ(socket->Send("login root " + password + "\r\n"), 0);
  ASSERT_GT(socket->ReceiveText(text, CLVSocket::kModeWholeReply), 0);
  ASSERT_EQ(text.rfind("200", 0), 0u) << text;
  Connections()[n] = std::move(socket);
}

std::string PartnerNodesTest::Exchange(size_t n, const std::string& line) {
  // A node never logged in to yields a null entry here: the test is marked failed and the caller
  // gets an empty reply.
  CLVSocket* socket = Connections()[n].get();
  EXPECT_NE(socket, nullptr);
  std::string reply;
  if (socket == nullptr || socket->Send(line + "\r\n") != 0) return reply;
  EXPECT_GT(socket->ReceiveText(reply, CLVSocket::kModeWholeReply), 0) << line;
  return reply;
}

CLVResponse PartnerNodesTest::Line(size_t n, const std::string& line, const std::string& result_key) {
  CLVResponse response;
  response.SetResultKey(result_key);
  response.Parse(Exchange(n, line), "control");
  return response;
}

std::vector<std::string> PartnerNodesTest::PartnerSessions(const std::string& target) {
  const std::string reply = Exchange(2, "list -what:targetstatistic -target:\"" + target + "\"");
  std::vector<std::string> initiators;
  // The leading line break matches the key only at the start of a line. A name ends at the next
  // line break, or at the end of the reply.
  constexpr char kKey[] = "\r\nInitiatorName=";
  for (size_t at = reply.find(kKey); at != std::string::npos; at = reply.find(kKey, at + 1)) {
    const size_t start = at + std::strlen(kKey);
    initiators.push_back(reply.substr(start, reply.find_first_of("\r\n", start) - start));
  }
  return initiators;
}

ConnParams PartnerNodesTest::Connection(const std::string& target, const std::string& initiator) {
  ConnParams connection{};
  PutText(connection.szInitiatorName, initiator);
  PutText(connection.szTargetName, target.empty() ? partner().demo_target : target);
  PutText(connection.szLocalIPAddress, own().address);
  PutText(connection.szIPAddress, partner().address);
  connection.usPort = test_support::StorageNodes::kIscsiPort;
  return connection;
}

CHAPAuthParams PartnerNodesTest::Chap(uint32_t type) {
  CHAPAuthParams chap{};
  chap.ChapAuthType = type;
  if (type != kChapNone) {
    PutText(chap.szChapLogin, kChapName);
    PutText(chap.szChapPassword, kChapSecret);
  }
  // Mutual CHAP fills both halves, since the block above has already run for it; one-way leaves
  // these fields zero.
  if (type == kChapMutual) {
    PutText(chap.szMChapInitiatorName, kTargetChapName);
    PutText(chap.szMChapInitiatorSecret, kTargetChapSecret);
  }
  return chap;
}

void PartnerNodesTest::HostInitiatorService(const std::string& folder) {
  // One service runs at a time, so moving to another folder stops it first, while the library is
  // loaded just once.
  if (service_running_) service_.Stop();
  if (!service_.library.IsOpen()) {
    ASSERT_EQ(service_.Load(), 0u) << service_.error_text();
  }
  ASSERT_EQ(service_.Start(folder.c_str()), 0u) << folder;
  service_running_ = true;
}

}  // namespace duplane::e2e
