// Runs in a program linked with LeakSanitizer: any block the globals leave behind fails the
// program when it exits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/services/notifications/notification_manager.h"
#include "console/shell/command_table.h"
#include "console/shell/console_globals.h"
#include "console/shell/lumivane_management_console_app.h"
#include "control_client/facade/facade.h"
#include "platform/os/named_objects.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/ui/app/registered_messages.h"

namespace {

// Checks the globals while they live, runs the application's start-up and exit inside their scope,
// then compares the recorded sequence of creations and destructions as a whole, so a missing,
// extra or reordered step fails.
TEST(ConsoleGlobals, StartAndStopInTheirOrderWithoutLeaks) {
  const os::testing::TempFolder home;
  // Set before the globals are made so that start-up already sees the temporary folder; the final
  // 1 replaces a value inherited from the environment.
  setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
  // The instance mutexes of its own: another console test running beside it holds the user's.
  setenv(os::kRuntimeFolderVariable, (home.path() + "/objects").c_str(), 1);
  setenv(os::kGlobalRuntimeFolderVariable, (home.path() + "/global").c_str(), 1);

  // Declared outside the inner scope because the destruction of the globals still appends to it.
  std::vector<std::string> events;
  {
    // `emplace_back` copies the text, so the list does not depend on how long the viewed
    // characters live.
    ConsoleGlobals globals({"lumivane-console"}, [&](std::string_view event) { events.emplace_back(event); });
    EXPECT_EQ(ConsoleGlobals::Current(), &globals);
    EXPECT_EQ(globals.EnableIscsiBootMessage(), ui::RegisterWindowMessage("ENABLE_ISCSI_BOOT_FUNC"))
        << "every user of the message gets the same number";
    // Mask, prompt and empty value line up character for character: six pairs and five colons, 6 *
    // 2 + 5 = 17 characters each.
    EXPECT_EQ(globals.MacEditMask(), "HH:HH:HH:HH:HH:HH");
    EXPECT_EQ(globals.MacPrompt(), "__:__:__:__:__:__");
    EXPECT_EQ(globals.MacEmptyValue(), "00:00:00:00:00:00");
    EXPECT_EQ(globals.PoolQuery(), ".//pool[@permission = 0]");
    // The two mutex names differ in prefix and in the last digit of the first group, 7 here and 6
    // below, so swapping them fails.
    EXPECT_EQ(globals.SingleInstanceMutexName(), "Local\\{39ef8097-8122-46ab-8e08-cf2ea184a836}");
    EXPECT_EQ(globals.PresenceMutexName(), "Global\\{39ef8096-8122-46ab-8e08-cf2ea184a836}");
    EXPECT_EQ(globals.Commands().Rows().size(), 102u);
    EXPECT_TRUE(LumivaneFacade::IsInitialised());
    EXPECT_EQ(LumivaneManagementConsoleApp::Current(), &globals.App());
    EXPECT_EQ(GetFrontController(), &globals.App().GetFrontController());

    // The application's start-up and exit run between the globals' creation and destruction;
    // a pop-up still open at exit is closed with the notification manager.
    ASSERT_TRUE(globals.App().InitInstance());
    GetNotificationManager().ShowInformationPopup("Server 127.0.0.1 connected", 0);
    globals.App().ExitInstance();
  }
  // The accessors must answer null once the scope has ended, not point at destroyed objects.
  EXPECT_EQ(ConsoleGlobals::Current(), nullptr);
  EXPECT_FALSE(LumivaneFacade::IsInitialised());
  EXPECT_EQ(GetFrontController(), nullptr);

  // Destruction mirrors creation in reverse, but 18 creations meet 15 destructions: the
  // ENABLE_ISCSI_BOOT_FUNC message, the console language set and RadioButtonEx report no destroy
  // event. A new global needs its entry at the matching place in both halves.
  const std::vector<std::string> expected = {
      "create transport-callback lock",
      "create backup transport binding",
      "create ENABLE_ISCSI_BOOT_FUNC",
      "create MAC edit mask",
      "create MAC prompt",
      "create MAC empty value",
      "create pool query",
      "create console language set",
      "create command table",
      "create RadioButtonEx",
      "create e-mail action map",
      "create text-file action map",
      "create application object",
      "create single-instance mutex name",
      "create presence mutex name",
      "create log-search state",
      "create transform table",
      "create connection table",
      // The connection table goes before the application object.
      "destroy connection table",
      "destroy transform table",
      "destroy log-search state",
      "destroy presence mutex name",
      "destroy single-instance mutex name",
      "destroy application object",
      "destroy text-file action map",
      "destroy e-mail action map",
      "destroy command table",
      "destroy pool query",
      "destroy MAC empty value",
      "destroy MAC prompt",
      "destroy MAC edit mask",
      "destroy backup transport binding",
      "destroy transport-callback lock",
  };
  EXPECT_EQ(events, expected);
}

}  // namespace
