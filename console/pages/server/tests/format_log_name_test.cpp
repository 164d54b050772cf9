#include "console/pages/server/format_log_name.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatLogNameTest, DatedNamesReadAsDatesAndOthersStayAsTheyAre) {
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {"core-20240101-000000", "core - 01 January 2024 - 00:00:00"},
      {"svc-20231231-235959.log", "svc - 31 December 2023 - 23:59:59"},
      {"svc-20240229-1", "svc - 29 February 2024 - 01:00:00"},
      {"a-b", "a-b"},
      {"", ""},
      {"a-b-c-d", "a-b-c-d"},
      {"x-20241301-000000", "x-20241301-000000"},  // no thirteenth month
      {"x-00000101-000000", "x-00000101-000000"},
      {"x-2024xx01-000000", "x-2024xx01-000000"},
      {"x-abcd0101-000000", "x-abcd0101-000000"},
      {"-20240315-101112", " - 15 March 2024 - 10:11:12"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatLogName(c.name), c.shown) << c.name;
}

}  // namespace
