// The text functions that derive target aliases and check element names.

#include <gtest/gtest.h>

#include <string>

#include "cim_provider/core/text_functions.h"

namespace cimple {
namespace {

TEST(TextFunctions, StringToLowerLowersAndHyphenatesTheFirst64Characters) {
  const struct {
    std::string text;
    std::string lower;
  } cases[] = {
      {"My_Target_01", "my-target-01"},
      {"", ""},
      {"already-lower", "already-lower"},
      {std::string(70, 'A'), std::string(64, 'a')},
      {std::string(63, 'x') + "_Y", std::string(63, 'x') + "-"},
  };
  for (const auto& c : cases) EXPECT_EQ(StringToLower(c.text), c.lower) << c.text;
  // Characters, not bytes, are counted, and none is cut: 64 two-byte letters stay whole.
  std::string accented;
  for (int i = 0; i < 70; ++i) accented += "\xC3\x89";  // É, left as it is
  const std::string lowered = StringToLower(accented);
  EXPECT_EQ(lowered.size(), 128u);
  EXPECT_EQ(lowered, accented.substr(0, 128));
}

TEST(TextFunctions, IsValidElementNameRefusesEmptyNamesAndPathSeparators) {
  const struct {
    const char* name;
    bool valid;
  } cases[] = {{"vol1", true}, {"", false}, {"a/b", false}, {"a\\b", false}, {"/", false}, {"vol 1.img", true}};
  for (const auto& c : cases) EXPECT_EQ(IsValidElementName(c.name), c.valid) << c.name;
}

}  // namespace
}  // namespace cimple
