// The service tool's object: one lives at a time, and a second one says so in the log.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "provider_config/logger.h"
#include "provider_config/nt_service.h"
#include "tests/support/temporary_folder.h"

namespace {

TEST(NtService, ASecondObjectLogsTheAssertionAndTakesOver) {
  test_support::TemporaryFolder folder("lumivane-nt-service");
  const std::string captured = folder.Path("stderr");
  const int saved = dup(STDERR_FILENO);
  const int fd = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(fd, STDERR_FILENO);
  close(fd);
  g_activeLogger = &g_logger;
  {
    LVNTService first;
    EXPECT_EQ(LVNTService::ms_instance, &first);
    {
      LVNTService second;
      EXPECT_EQ(LVNTService::ms_instance, &second);
    }
    EXPECT_EQ(LVNTService::ms_instance, nullptr);
  }
  g_activeLogger = nullptr;
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::ifstream file(captured);
  std::ostringstream text;
  text << file.rdbuf();
  EXPECT_TRUE(std::regex_match(text.str(), std::regex("[0-9]+/[0-9]+ [0-9]+:[0-9]{2}:[0-9]{2}\\.[0-9]{3} [0-9a-f]+ "
                                                      "error: assertion failed: lvntservice:[0-9]+ \\(!ms_instance\\)\r\n")))
      << text.str();
}

TEST(NtService, SystemErrorTexts) {
  EXPECT_EQ(FormatSystemError(1062), "The service has not been started. (code: 1062)");
  EXPECT_EQ(FormatSystemError(4242), "An unknown system error occurred (code: 4242).");
}

}  // namespace
