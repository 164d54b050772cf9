// The service tool's object: one lives at a time, and a second one says so in the log.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "provider_config/logger.h"
#include "provider_config/nt_service.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/temporary_folder.h"

namespace {

// Checks that LVNTService registers itself in ms_instance and logs a failed assertion when a
// second object is built, and that FormatSystemError gives a text for known and unknown codes. The
// program's own logger is made active for the first test, as the assertion is written through it.
TEST(NtService, ASecondObjectLogsTheAssertionAndTakesOver) {
  test_support::TemporaryFolder folder("lumivane-nt-service");
  test_support::StderrCapture captured;
  g_activeLogger = &g_logger;
  {
    LVNTService first;
    EXPECT_EQ(LVNTService::ms_instance, &first);
    {
      LVNTService second;
      EXPECT_EQ(LVNTService::ms_instance, &second);
    }
    // Ending the second object leaves null, not the first object, although that one still lives.
    EXPECT_EQ(LVNTService::ms_instance, nullptr);
  }
  g_activeLogger = nullptr;
  const std::string text = captured.Text();
  // The time, thread id and source line vary, so only their form is matched.
  EXPECT_TRUE(std::regex_match(text, std::regex("[0-9]+/[0-9]+ [0-9]+:[0-9]{2}:[0-9]{2}\\.[0-9]{3} [0-9a-f]+ "
                                                "error: assertion failed: lvntservice:[0-9]+ \\(!ms_instance\\)\r\n")))
      << text;
}

TEST(NtService, SystemErrorTexts) {
  EXPECT_EQ(FormatSystemError(1062), "The service has not been started. (code: 1062)");
  EXPECT_EQ(FormatSystemError(4242), "An unknown system error occurred (code: 4242).");
}

}  // namespace
