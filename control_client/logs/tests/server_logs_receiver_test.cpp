// The log receiver fed by hand as the control client feeds it: header, readiness, pieces; what
// reaches the local copy and what progress it reports.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "control_client/logs/logs_info.h"
#include "control_client/logs/server_logs_receiver.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/file_system.h"
#include "platform/os/tests/temp_folder.h"

namespace {

class DownloadsLogReceiverTest : public ::testing::Test {
 protected:
  SharedPtr<ServerLogsReceiver> Receiver(const std::string& header) {
    entry_.Reset(new LVLog);
    entry_->fileName = "srv.log";
    SharedPtr<ServerLogsReceiver> receiver(
        new ServerLogsReceiver(host_, entry_, false, folder_, logs::LogKind::kService));
    receiver->SetProgressReport([this](int percent) { progress_.push_back(percent); });
    receiver->OnReply(header);
    return receiver;
  }
  static void Feed(ServerLogsReceiver& receiver, const std::string& bytes) {
    receiver.OnData(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  std::string Local() {
    std::ifstream file(folder_ + "127.0.0.1-3261-service-srv.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  os::testing::TempFolder data_;
  std::string folder_ = data_.path() + "/Logs/";
  HostID host_{"127.0.0.1", "3261"};
  SharedPtr<LVLog> entry_;
  std::vector<int> progress_;
};

TEST_F(DownloadsLogReceiverTest, PiecesOfALengthReportTheirShareAndAppendToTheCopy) {
  ASSERT_EQ(os::MakeFolders(folder_), os::kErrorSuccess);
  ASSERT_EQ(os::ReplaceFileContent(folder_ + "127.0.0.1-3261-service-srv.log", "kept"), os::kErrorSuccess);
  const auto receiver = Receiver("<response><LogFilename>srv.log</LogFilename><Length>10000</Length></response>");
  ASSERT_TRUE(receiver->IsReady());
  const std::string content(10000, 'x');
  Feed(*receiver, content.substr(0, 4096));
  Feed(*receiver, content.substr(4096, 4096));
  EXPECT_FALSE(receiver->IsComplete());
  Feed(*receiver, content.substr(8192) + "beyond the length");
  EXPECT_TRUE(receiver->IsComplete());
  EXPECT_EQ(progress_, (std::vector<int>{41, 82}));
  EXPECT_EQ(Local(), "kept" + content) << "appended, never truncated, cut at the length";
  EXPECT_EQ(entry_->localPath, folder_ + "127.0.0.1-3261-service-srv.log");
}

// A download from the file's start replaces the copy, unless its bytes could not be kept: a copy
// is never emptied for a download that will write nothing.
TEST_F(DownloadsLogReceiverTest, AReplacedCopyIsEmptiedOnlyForBytesThatWillBeWritten) {
  struct Case {
    const char* name;
    std::string length;
    std::string copy;
  };
  const Case cases[] = {
      {"the whole file", "3", "new"},
      {"more than the disk holds", "4611686018427387904", "kept"},
  };
  ASSERT_EQ(os::MakeFolders(folder_), os::kErrorSuccess);
  for (const Case& c : cases) {
    ASSERT_EQ(os::ReplaceFileContent(folder_ + "127.0.0.1-3261-service-srv.log", "kept"), os::kErrorSuccess);
    const auto receiver = Receiver("<response><LogFilename>srv.log</LogFilename><Length>" + c.length +
                                   "</Length></response>");
    EXPECT_EQ(receiver->CopySize(), 4u) << c.name;
    receiver->ReplaceCopy();
    ASSERT_TRUE(receiver->IsReady()) << c.name;
    Feed(*receiver, "new");
    receiver->Finish();
    EXPECT_EQ(Local(), c.copy) << c.name;
  }
}

TEST_F(DownloadsLogReceiverTest, NoLengthCompletesAtOnceAndWritesNothing) {
  for (const char* header : {"<response><LogFilename>srv.log</LogFilename></response>",
                             "<response><log><LogFilename>srv.log</LogFilename><Length>0</Length></log></response>",
                             ""}) {
    const auto receiver = Receiver(header);
    EXPECT_TRUE(receiver->IsComplete()) << header;
    ASSERT_TRUE(receiver->IsReady());
    Feed(*receiver, "ignored");
    receiver->Finish();
    EXPECT_EQ(Local(), "") << header;
  }
}

TEST_F(DownloadsLogReceiverTest, ALogNamedWithAPathIsReadAndDroppedWritingNothing) {
  for (const char* name : {"../../x", "a/b", "C:\\x", ".."}) {
    const auto receiver = Receiver(std::string("<response><LogFilename>") + name +
                                   "</LogFilename><Length>5</Length></response>");
    ASSERT_TRUE(receiver->IsReady()) << name;
    Feed(*receiver, "12345");
    EXPECT_TRUE(receiver->IsComplete());
    EXPECT_TRUE(receiver->Refused()) << name;
    EXPECT_TRUE(entry_->localPath.empty()) << name;
  }
  std::vector<os::DirectoryEntry> files;
  os::ListFolder(data_.path(), "*", &files);
  EXPECT_TRUE(files.empty()) << files.front().name;
}

TEST_F(DownloadsLogReceiverTest, ACopyThatCannotBeWrittenGetsNoLocalPath) {
  // The copy's place is the full device: it opens, and every write fails as on a full disk.
  ASSERT_EQ(os::MakeFolders(folder_), os::kErrorSuccess);
  const std::string copy = folder_ + "127.0.0.1-3261-service-srv.log";
  ASSERT_EQ(symlink("/dev/full", copy.c_str()), 0);
  const auto receiver = Receiver("<response><LogFilename>srv.log</LogFilename><Length>10</Length></response>");
  ASSERT_TRUE(receiver->IsReady());
  Feed(*receiver, "12345");
  Feed(*receiver, "67890");
  EXPECT_TRUE(receiver->IsComplete()) << "the announced bytes are still read to their end";
  EXPECT_TRUE(receiver->Failed());
  EXPECT_TRUE(entry_->localPath.empty()) << "a copy missing its bytes is no download";
}

}  // namespace
