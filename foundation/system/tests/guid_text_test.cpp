#include "foundation/system/guid_text.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

TEST(GuidTextTest, NewIdentifiersHaveTheirLayoutsAndDiffer) {
  const std::string guid = NewGuidText();
  EXPECT_TRUE(std::regex_match(guid, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
      << guid;
  EXPECT_NE(NewGuidText(), guid);
  const std::string compact = NewCompactGuidText();
  EXPECT_TRUE(std::regex_match(compact, std::regex("[0-9a-f]{32}"))) << compact;
  EXPECT_NE(NewCompactGuidText(), compact);
}

}  // namespace
