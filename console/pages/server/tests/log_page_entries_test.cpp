// The log selectors' texts and their choice without a remembered position, case by case.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/pages/server/log_page_entries.h"
#include "control_client/logs/logs_info.h"

namespace {

// Builds log entries from (index, file name) pairs, gives them to MakeLogSelectorChoices and
// compares the texts and the default position. Entries keeps the order of the pairs, so a position
// in the result is a position in the case's list.
std::vector<SharedPtr<LVLog>> Entries(const std::vector<std::pair<int, std::string>>& logs) {
  std::vector<SharedPtr<LVLog>> entries;
  for (const auto& [index, name] : logs) {
    SharedPtr<LVLog> entry(new LVLog());
    entry->index = index;
    entry->fileName = name;
    entries.push_back(entry);
  }
  return entries;
}

// Index 0 marks a current log, and the last one wins: indexes 0, 1, 0 give position 2. Without a
// 0, or without entries, the position is 0.
TEST(LogSelectorChoices, TextsAndTheDefaultPositionByTheEntries) {
  // Longer than the 511 characters a selector text keeps, so the cut is visible.
  const std::string longName(600, 'n');
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> logs;
    bool formatNames;
    std::vector<std::string> texts;
    int defaultPosition;
  };
  const Case cases[] = {
      {"no entries", {}, true, {}, 0},
      {"no current log", {{1, "a.log"}, {2, "b.log"}}, true, {"a.log", "b.log"}, 0},
      {"the last current log", {{0, "a.log"}, {1, "b.log"}, {0, "c.log"}}, true, {"a.log", "b.log", "c.log"}, 2},
      {"names with their times", {{0, "core-20240101-000000"}}, true, {"core - 01 January 2024 - 00:00:00"}, 0},
      {"names as they are", {{0, "core-20240101-000000"}}, false, {"core-20240101-000000"}, 0},
      {"a long name is cut", {{1, longName}}, false, {std::string(511, 'n')}, 0},
  };
  for (const Case& c : cases) {
    const LogSelectorChoices choices = MakeLogSelectorChoices(Entries(c.logs), c.formatNames);
    EXPECT_EQ(choices.texts, c.texts) << c.what;
    EXPECT_EQ(choices.defaultPosition, c.defaultPosition) << c.what;
  }
}

}  // namespace
