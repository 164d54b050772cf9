// The system-log rules' record: the priority of the daemon facility with the event's severity,
// the time and the program as the system log's readers parse them, and a text that stays one
// record of a size a system log keeps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "platform/storage_service/control/commands/system_log_sender.h"

namespace storage_service::control {
namespace {

TEST(SystemLogRecord, TheRecordHasTheDaemonsPriorityTimeAndProgram) {
  const SystemLogSender sender(nullptr, "/nonexistent/log", "lumivane-storage-service");
  const struct {
    unsigned severity;
    const char* priority;
  } cases[] = {{1, "<30>"}, {2, "<28>"}, {3, "<27>"}, {0, "<29>"}, {7, "<29>"}};
  const std::regex form("<[0-9]+>(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] "
                        "lumivane-storage-service\\[" + std::to_string(::getpid()) + "\\]: UID=7;code=270");
  for (const auto& c : cases) {
    const std::string record = sender.Record(c.severity, "UID=7;code=270", 1798586193);
    EXPECT_EQ(record.rfind(c.priority, 0), 0u) << record;
    EXPECT_TRUE(std::regex_match(record, form)) << record;
  }
}

TEST(SystemLogRecord, ControlCharactersBecomeBlanksAndAHugeTextIsCutOnACharacter) {
  const SystemLogSender sender(nullptr, "/nonexistent/log", "p");
  const std::string record = sender.Record(1, std::string("a\nb\rc\0d\x1b", 8), 0);
  EXPECT_EQ(record.substr(record.find("]: ") + 3), "a b c d ");
  std::string huge = "x";
  while (huge.size() < 20000) huge += "\xe2\x82\xac";
  const std::string cut = sender.Record(1, huge, 0);
  const std::string text = cut.substr(cut.find("]: ") + 3);
  EXPECT_LE(text.size(), 8192u);
  EXPECT_GE(text.size(), 8189u);
  EXPECT_EQ((text.size() - 1) % 3, 0u) << "a character was split";
}

}  // namespace
}  // namespace storage_service::control
