// Help topics for the selection and the companion programs: what opens (recorded in place of the
// desktop's handler), and a stand-in program placed in its folder that enables and starts.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/snapin_item.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/group.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/target.h"
#include "console/shell/console_shell_commands.h"
#include "console/shell/controls/help_and_tools.h"
#include "console/shell/main_commands.h"
#include "platform/ui/desktop/desktop_opener.h"
#include "platform/ui/desktop/help.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/command_update.h"

namespace {

class Item : public SnapinItem {
 public:
  Item(int kind, SharedPtr<Connection> connection) : SnapinItem(kind, std::move(connection), {}, {}) {}
};

class HelpAndToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::testing::TestApplication();
    previous_ = ui::SetDesktopOpener([this](const std::string& target) {
      opened_.push_back(target);
      return true;
    });
  }
  void TearDown() override { ui::SetDesktopOpener(previous_); }
  std::string Page(const std::string& file, const std::string& page) {
    return ui::HelpTopicLocation(GetConfigurationManager().GetHelpFolder() + file + "::/" + page);
  }
  ConsoleFrontController controller_;
  ui::DesktopOpener previous_;
  std::vector<std::string> opened_;
};

TEST_F(HelpAndToolsTest, HelpOpensTheSelectedProductsFileAndTopic) {
  ReleaseLumivaneProductsRegistry();
  ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
  SharedPtr<Connection> server(new Connection(HostID("", "127.0.0.1", "3261"), {}, "", {}, true));
  server->SetIdentificationText("200 Lumivane Storage Service v8.0.0.1 (Build 1, Ferrowyn, Linux)");
  ASSERT_NE(server->GetProductDescriptor()->GetProductInfo().Get(), nullptr);
  const Item withProduct(SnapinItem::kServer, server);
  const Item withoutProduct(SnapinItem::kServerGroup, {});  // no server: the storage default
  const Item archives(SnapinItem::kArchivesList, {});
  const Item backupRoot(SnapinItem::kBackupRoot, server);
  ASSERT_TRUE(OpenHelp(&withProduct));
  ASSERT_TRUE(OpenHelp(nullptr));
  ASSERT_TRUE(OpenHelp(&withoutProduct));
  ASSERT_TRUE(OpenHelp(&archives));
  ASSERT_TRUE(OpenHelp(&backupRoot));
  // The catalogue's file name carries its extension already: no ".chm.chm".
  EXPECT_EQ(HelpTopicFor(&withProduct), GetConfigurationManager().GetHelpFolder() + "LumivaneConsole.chm::/ferrowyn_overview.htm");
  EXPECT_EQ(opened_, (std::vector<std::string>{Page("LumivaneConsole.chm", "ferrowyn_overview.htm"),
                                               Page("Lumivane0409.chm", "gettingstarted.htm"),
                                               Page("Lumivane0409.chm", "gettingstarted.htm"),
                                               Page("BackupPluginHelp.chm", "gettingstarted.htm"),
                                               Page("BackupPluginHelp.chm", "gettingstarted.htm")}));
  // The Help command, its toolbar button and F1 all open it.
  MainCommandContext context;
  context.selected = SharedPtr<SnapinItem>(new Item(SnapinItem::kArchivesList, {}));
  for (int command : {shell_command::kHelpTopics, shell_command::kToolbarHelp, shell_command::kHelpKey}) {
    EXPECT_TRUE(RunMainCommand(command, context, controller_, nullptr));
  }
  EXPECT_EQ(opened_.size(), 8u);
  EXPECT_EQ(opened_.back(), Page("BackupPluginHelp.chm", "gettingstarted.htm"));
  ReleaseLumivaneProductsRegistry();
}

bool Enabled(int command) {
  ui::CommandUpdate update(command);
  EXPECT_TRUE(UpdateMainCommand(update, MainCommandContext()));
  return update.enabled();
}

// A stand-in converter: it writes its arguments to a pipe that the test reads, so the test waits
// for the program's own line.
TEST_F(HelpAndToolsTest, AStandInToolInItsFolderEnablesAndStarts) {
  const std::string path = GetConfigurationManager().GetPellucorPath();
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::filesystem::remove_all(folder);
  EXPECT_FALSE(Enabled(shell_command::kConverter));
  EXPECT_FALSE(Enabled(shell_command::kToolbarConverter));
  EXPECT_FALSE(StartCompanionTool(path)) << "no program: logged, not shown";
  std::filesystem::create_directories(folder);
  const std::string pipe = (folder / "started").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  {
    std::ofstream script(path);
    script << "#!/bin/sh\necho \"started with $# arguments\" > '" << pipe << "'\n";
  }
  ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  EXPECT_TRUE(Enabled(shell_command::kConverter));
  EXPECT_TRUE(Enabled(shell_command::kToolbarConverter));
  ASSERT_TRUE(RunMainCommand(shell_command::kConverter, MainCommandContext(),
                             controller_, nullptr));
  std::ifstream started(pipe);
  std::string line;
  std::getline(started, line);
  EXPECT_EQ(line, "started with 0 arguments");
  // Deleting the program disables both commands again.
  std::filesystem::remove_all(folder);
  EXPECT_FALSE(Enabled(shell_command::kConverter));
  EXPECT_FALSE(Enabled(shell_command::kToolbarConverter));
}

}  // namespace
