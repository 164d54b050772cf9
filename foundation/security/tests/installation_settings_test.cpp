#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/security/installation_settings.h"

namespace {

TEST(InstallationSettings, LinesGiveNamesAndValues) {
  const InstallationSettings settings = InstallationSettings::Parse(
      "# the installation's settings\r\n"
      "  Name = value with = sign \r\n"
      "\n"
      "   # indented comment\n"
      "Empty=\n"
      "no equals sign\n"
      "=nameless\n"
      "Twice=first\n"
      "Twice=second");
  const struct {
    const char* name;
    const char* value;  // null: absent
  } cases[] = {
      {"Name", " value with = sign "}, {"Empty", ""},       {"Twice", "second"},
      {"name", nullptr},               {"no equals sign", nullptr}, {"", nullptr},
      {"# the installation's settings", nullptr},
  };
  for (const auto& c : cases) {
    const auto value = settings.Get(c.name);
    if (c.value == nullptr) {
      EXPECT_FALSE(value.has_value()) << c.name;
    } else {
      EXPECT_EQ(value.value_or("<absent>"), c.value) << c.name;
    }
  }
}

TEST(InstallationSettings, AMissingFileGivesNoSettings) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("settings-" + std::to_string(getpid()) + ".settings"))
                               .string();
  EXPECT_FALSE(InstallationSettings::ReadFile(path).Get("SupportAddress"));
  std::ofstream(path) << "SupportAddress=https://support.example/\n";
  EXPECT_EQ(InstallationSettings::ReadFile(path).Get("SupportAddress").value_or(""),
            "https://support.example/");
  std::filesystem::remove(path);
}

}  // namespace
