// Server log downloads through the real client: from a whole storage node in this process, a
// copy equal to the service's file, resumed from the copy's size; from the scripted peer, logs
// whose names would leave the console's logs folder.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/logs/logs_info.h"
#include "control_client/logs/server_logs_receiver.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/file_system.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/control/commands/file_bytes.h"
#include "platform/storage_service/node/storage_node.h"
#include "platform/storage_service/node/testing/loopback_node.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

std::string Bytes(const std::string& path) {
  std::string text;
  EXPECT_EQ(storage_service::control::ReadFileBytes(path, 0, UINT64_MAX, &text), os::kErrorSuccess) << path;
  return text;
}

class DownloadsLogNodeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CLVConnectTransformTo::LoadTable(); }
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    node_ = std::make_unique<storage_service::StorageNode>(
        storage_service::testing::LoopbackNodeSettings(data_.path()));
    std::string error;
    ASSERT_TRUE(node_->Start(&error)) << error;
    host_ = HostID("127.0.0.1", std::to_string(node_->control_port()));
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::Login(host_, &response, "root",
                                    storage_service::testing::ReadControlPassword(data_.path())),
              0);
    ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  }
  void TearDown() override {
    LumivaneFacade::Shutdown();
    node_.reset();
  }
  // Downloads the listed `entry` from `offset` on into the console's logs folder.
  void Download(const SharedPtr<LVLog>& entry, int64_t offset) {
    const SharedPtr<ServerLogsReceiver> receiver = CreateServerLogsReceiver(host_, entry, false, logs_);
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::GetLog(host_, &response, entry->fileName, offset, receiver), 0);
    ASSERT_TRUE(response.IsOK()) << response.GetDescription();
    EXPECT_TRUE(receiver->IsComplete());
  }

  os::testing::TempFolder data_;
  std::string logs_ = data_.path() + "/console/Logs/";
  std::unique_ptr<storage_service::StorageNode> node_;
  HostID host_;
};

TEST_F(DownloadsLogNodeTest, ACopyEqualsTheServicesFileAndAResumedOneIsAppendedTo) {
  std::string content;
  for (int line = 0; line < 2000; ++line) content += "line " + std::to_string(line) + " of the rotated log\r\n";
  ASSERT_EQ(os::ReplaceFileContent(data_.path() + "/logs/service.log.1", content), os::kErrorSuccess);
  CLVResponse response;
  ASSERT_EQ(LumivaneFacade::GetLogList(host_, &response), 0);
  LVLogsInfo list(logs_, logs::LogKind::kService);
  list.Load(response.GetXmlText());
  SharedPtr<LVLog> rotated;
  for (const auto& entry : list.Entries()) {
    if (entry->fileName == "service.log.1") rotated = entry;
  }
  ASSERT_TRUE(rotated.Get() != nullptr) << response.GetXmlText();

  Download(rotated, 0);
  const std::string copy = logs_ + "127.0.0.1-" + std::to_string(node_->control_port()) + "-service-service.log.1";
  EXPECT_EQ(rotated->localPath, copy);
  EXPECT_EQ(Bytes(copy), content);

  // An interrupted copy: its first part only, then continued from its size.
  ASSERT_EQ(os::ReplaceFileContent(copy, content.substr(0, 12345)), os::kErrorSuccess);
  Download(rotated, static_cast<int64_t>(rotated->GetLocalFileSize()));
  EXPECT_EQ(Bytes(copy), content);
}

TEST_F(DownloadsLogNodeTest, ADownloadTheServiceEndsMidwayIsNoCopyAndNoSuccess) {
  // More than the sockets between the two hold, so the service is still sending when it ends.
  const std::string content(24 << 20, 'x');
  ASSERT_EQ(os::ReplaceFileContent(data_.path() + "/logs/service.log.1", content), os::kErrorSuccess);
  SharedPtr<LVLog> entry(new LVLog);
  entry->fileName = "service.log.1";
  const SharedPtr<ServerLogsReceiver> receiver = CreateServerLogsReceiver(host_, entry, false, logs_);
  receiver->SetProgressReport([this](int) {
    if (node_) node_->Stop();
  });
  CLVResponse response;
  EXPECT_NE(LumivaneFacade::GetLog(host_, &response, entry->fileName, 0, receiver), 0);
  EXPECT_FALSE(receiver->IsComplete());
  EXPECT_TRUE(entry->localPath.empty()) << "a part of the log taken for all of it";
}

// A console logged in to the scripted peer, whose "getloglist" answers a marker: the command
// after a download gets its own answer only while the connection is in step.
class DownloadsLogPeerTest : public ::testing::Test {
 protected:
  using Peer = test_support::ScriptedControlPeer;
  void SetUp() override {
    CLVConnectTransformTo::LoadTable();
    std::string error;
    ASSERT_TRUE(peer_.Start(&error)) << error;
    LumivaneFacade::Initialise(Profile::kConsole);
    host_ = HostID(peer_.address(), std::to_string(peer_.control_port()));
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::Login(host_, &response, "root", peer_.password()), 0);
    peer_.Reply(Peer::Match::kExact, "getloglist", Peer::ControlReply::Ok().Field("Marker", "in step"));
  }
  void TearDown() override { LumivaneFacade::Shutdown(); }
  // The peer's next "getlog" answer: a log named `name` of `payload`.
  void ServeLog(const std::string& name, const std::string& payload) {
    Peer::ControlReply reply;
    reply.Field("LogFilename", name).Field("Length", std::to_string(payload.size()));
    reply.payload = payload;
    peer_.Reply(Peer::Match::kPrefix, "getlog ", reply);
  }
  std::string InStep() {
    CLVResponse response;
    EXPECT_EQ(LumivaneFacade::GetLogList(host_, &response), 0);
    return response.GetParam("Marker");
  }

  os::testing::TempFolder data_;
  std::string logs_ = data_.path() + "/console/Logs/";
  Peer peer_;
  HostID host_;
};

TEST_F(DownloadsLogPeerTest, ServerLogNamesWithAPathAreNeverWrittenOutsideTheLogsFolder) {
  for (const char* name : {"../../x", "a/b", "C:\\x"}) {
    ServeLog(name, "hostile");
    SharedPtr<LVLog> entry(new LVLog);
    entry->fileName = "service.log";
    const SharedPtr<ServerLogsReceiver> receiver = CreateServerLogsReceiver(host_, entry, false, logs_);
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::GetLog(host_, &response, "service.log", 0, receiver), 0) << name;
    EXPECT_TRUE(receiver->Refused()) << name;
    EXPECT_TRUE(entry->localPath.empty()) << name;
    EXPECT_EQ(InStep(), "in step") << name;
  }
  std::vector<os::DirectoryEntry> found;
  os::ListFolder(data_.path(), "*", &found);
  for (const os::DirectoryEntry& file : found) EXPECT_EQ(file.name, "console") << "written outside";
  found.clear();
  os::ListFolder(logs_, "*", &found);
  EXPECT_TRUE(found.empty());
}

TEST_F(DownloadsLogPeerTest, ACopyThatCannotBeOpenedFailsTheCommandAndTheConnectionStaysInStep) {
  // More than one read of the client takes, and a folder where the copy would go.
  ServeLog("service.log", std::string(4 << 20, 'p'));
  ASSERT_EQ(os::MakeFolders(logs_ + peer_.address() + "-" + std::to_string(peer_.control_port()) +
                            "-service-service.log/"),
            os::kErrorSuccess);
  SharedPtr<LVLog> entry(new LVLog);
  entry->fileName = "service.log";
  const SharedPtr<ServerLogsReceiver> receiver = CreateServerLogsReceiver(host_, entry, false, logs_);
  CLVResponse response;
  // The server answered: it is not lost, the command failed.
  EXPECT_EQ(LumivaneFacade::GetLog(host_, &response, "service.log", 0, receiver), 0);
  EXPECT_FALSE(response.IsOK());
  EXPECT_NE(response.GetDescription().find("local copy"), std::string::npos) << response.GetDescription();
  EXPECT_TRUE(receiver->Failed());
  EXPECT_TRUE(entry->localPath.empty());
  EXPECT_EQ(InStep(), "in step");
}

}  // namespace
