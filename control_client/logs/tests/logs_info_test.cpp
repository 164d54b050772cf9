#include "control_client/logs/logs_info.h"

#include <gtest/gtest.h>

#include "foundation/values/host_id/host_id.h"
#include "platform/os/file_system.h"
#include "platform/os/tests/temp_folder.h"

namespace {

TEST(LVLogsInfo, LoadsValidEntriesOfTheListReply) {
  LVLogsInfo list("/unused/", logs::LogKind::kService);
  list.Load(
      "<response>"
      "<log><index>2</index><LogFilename>service.log.2</LogFilename><LogSize>1000</LogSize>"
      "<LogFiletime>132000000000000000</LogFiletime></log>"
      "<log><index>1</index><LogFilename>no-time.log</LogFilename><LogSize>5</LogSize></log>"
      "<log><LogFilename>service.log</LogFilename><LogSize>7</LogSize><LogFiletime>9</LogFiletime>"
      "<Length>3</Length></log>"
      "</response>");
  ASSERT_EQ(list.Entries().size(), 2u);
  const LVLog& rotated = *list.Entries()[0];
  EXPECT_EQ(rotated.index, 2);
  EXPECT_EQ(rotated.fileName, "service.log.2");
  EXPECT_EQ(rotated.size, 1000u);
  EXPECT_EQ(rotated.length, 0u);
  const LVLog& current = *list.Entries()[1];
  EXPECT_EQ(current.index, 0);
  EXPECT_EQ(current.length, 3u);

  list.Load("not xml");
  list.Load("<other/>");
  EXPECT_EQ(list.Entries().size(), 2u);
}

TEST(LVLogsInfo, LoadsDownloadedCopiesOfOneServerOnly) {
  os::testing::TempFolder folder;
  const std::string logs = folder.path() + "/";
  for (const char* name : {"10.0.0.5-3261-service-app.log", "10.0.0.5-3261-service-app.log.1",
                           "10.0.0.5-3261-service-x.log.log", "10.0.0.5-3261-vsa-other.log",
                           "10.0.0.50-3261-service-app.log"}) {
    ASSERT_EQ(os::ReplaceFileContent(logs + name, "12345"), os::kErrorSuccess);
  }
  LVLogsInfo list(logs, logs::LogKind::kService);
  list.LoadFromFolder(HostID("10.0.0.5", "3261"));
  struct Expected {
    const char* name;
    int32_t index;
  } expected[] = {{"app.log", 0}, {"app.log.1", 1}, {"x.log.log", 2}};
  ASSERT_EQ(list.Entries().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(list.Entries()[i]->fileName, expected[i].name);
    EXPECT_EQ(list.Entries()[i]->index, expected[i].index);
    EXPECT_EQ(list.Entries()[i]->size, 5u);
    EXPECT_EQ(list.Entries()[i]->GetLocalFileSize(), 5u);
  }
  // No copies: the list stays as it was.
  list.LoadFromFolder(HostID("10.9.9.9", "3261"));
  EXPECT_EQ(list.Entries().size(), std::size(expected));
}

TEST(LVLog, ExistsNamesAFileAtTheGivenOrTheLocalPath) {
  os::testing::TempFolder folder;
  const std::string file = folder.path() + "/host-3261-service-app.log";
  ASSERT_EQ(os::ReplaceFileContent(file, "12345"), os::kErrorSuccess);
  struct Case {
    const char* what;
    std::string localPath;
    std::string given;
    bool exists;
  } cases[] = {
      {"the given file", "", file, true},
      {"the local copy when no path is given", file, "", true},
      {"the given path before the local copy", file, folder.path() + "/missing.log", false},
      {"no path at all", "", "", false},
      {"a folder", "", folder.path(), false},
      {"a local path that is a folder", folder.path(), "", false},
  };
  for (const Case& c : cases) {
    LVLog log;
    log.localPath = c.localPath;
    EXPECT_EQ(log.Exists(c.given), c.exists) << c.what;
  }
}

TEST(LVLog, IsValidNeedsAnIndexASizeAndATime) {
  struct Case {
    int32_t index;
    uint64_t size;
    int64_t fileTime;
    bool valid;
  } cases[] = {{0, 1, 1, true}, {3, 1, 1, true}, {-1, 1, 1, false}, {0, 0, 1, false},
               {0, 1, 0, false}};
  for (const Case& c : cases) {
    LVLog log;
    log.index = c.index;
    log.size = c.size;
    log.fileTime = c.fileTime;
    EXPECT_EQ(log.IsValid(), c.valid) << c.index << " " << c.size << " " << c.fileTime;
  }
}

}  // namespace
