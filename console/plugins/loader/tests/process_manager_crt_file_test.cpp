// The kept server reply and the C runtime file's line reader.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "console/plugins/loader/crt_file.h"
#include "console/plugins/loader/process_manager.h"
#include "control_client/response.h"
#include "platform/os/tests/temp_folder.h"

namespace {

TEST(ProcessManager, KeepsACopyOfTheLastStoredReplyAndIgnoresNone) {
  ProcessManager manager;
  EXPECT_EQ(manager.GetLastResponse().Get(), nullptr);
  CLVResponse reply(Profile::kConsole, "404 No such target");
  manager.SetLastResponse(&reply);
  reply.Parse("200 OK", "probe");
  manager.SetLastResponse(nullptr);
  ASSERT_NE(manager.GetLastResponse().Get(), nullptr);
  EXPECT_EQ(manager.GetLastResponse()->GetCode(), 404) << "a copy, not the caller's object";
}

TEST(CrtFile, ReadLineDropsTheLineFeedExceptOnTheLastLine) {
  os::testing::TempFolder folder;
  struct Case {
    std::string content;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\nb\n", {"a", "b\n"}},
      {"a\r\nb", {"a\r", "b"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    const std::string path = folder.path() + "/log.txt";
    std::ofstream(path, std::ios::binary) << c.content;
    CrtFile file;
    ASSERT_NE(file.Open(path.c_str(), "rb"), nullptr);
    std::vector<std::string> lines;
    char buffer[64];
    while (file.ReadLine(buffer, sizeof buffer) != nullptr) lines.push_back(buffer);
    EXPECT_EQ(lines, c.lines) << c.content;
    EXPECT_NE(file.IsEof(), 0);
    EXPECT_EQ(file.SeekFromStart(0), 0);
    EXPECT_EQ(file.Tell(), 0);
    EXPECT_EQ(file.Close(), 0);
  }
}

}  // namespace
