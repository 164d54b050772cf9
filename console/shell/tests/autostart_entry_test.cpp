// The start-with-the-desktop entry: its place, its text with the program's path quoted, and the
// switch that writes and removes it.
#include "console/shell/autostart_entry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/os/tests/temp_folder.h"

namespace {

// Special characters are escaped twice, first for the quoted argument and then for the entry's
// string value, so a quote in the path gets two backslashes before it and one backslash becomes
// four. A percent sign is doubled because a lone one would start a field code.
TEST(AutostartEntry, QuotesTheProgramsPathInItsCommand) {
  struct Case {
    const char* path;
    const char* exec;
  } const cases[] = {
      {"/opt/lumivane/bin/LumivaneManagementConsole", R"(Exec="/opt/lumivane/bin/LumivaneManagementConsole" -minimaze)"},
      {"/home/a b/console", R"(Exec="/home/a b/console" -minimaze)"},
      // Characters that would end the quotes, expand or run something are escaped.
      {"/x/\"$(rm -rf ~)`id`", R"(Exec="/x/\\"\\$(rm -rf ~)\\`id\\`" -minimaze)"},
      {"/x\\y/100%", R"(Exec="/x\\\\y/100%%" -minimaze)"},
      {"/x\ny", R"(Exec="/x y" -minimaze)"},
  };
  for (const Case& c : cases) {
    const std::string text = autostart_entry::EntryText(c.path);
    // The newlines on both sides make this match a whole line, so stray text before or after the
    // command fails the case.
    EXPECT_NE(text.find(std::string("\n") + c.exec + "\n"), std::string::npos) << text;
    EXPECT_EQ(text.rfind("[Desktop Entry]\nType=Application\nName=Lumivane Management Console\n", 0), 0u) << text;
  }
}

TEST(AutostartEntry, TheSwitchWritesTheEntryAndRemovesItAgain) {
  const os::testing::TempFolder home;
  // Has to come before EntryPath, whose answer is expected to lie under this folder.
  setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
  const std::string path = autostart_entry::EntryPath();
  EXPECT_EQ(path, home.path() + "/autostart/Lumivane Management Console.desktop");
  EXPECT_FALSE(autostart_entry::Exists());
  // The same call writes and removes: it finds no entry here and creates one, and the second call
  // finds that one and deletes it.
  autostart_entry::Toggle("/opt/console");
  ASSERT_TRUE(autostart_entry::Exists());
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(), autostart_entry::EntryText("/opt/console"));
  autostart_entry::Toggle("/opt/console");
  EXPECT_FALSE(autostart_entry::Exists());
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
