// The program around the dialog: its command line, the file it cannot load, the file it cannot
// save, the placement kept across runs, the help pages and the About box.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "build_tree_paths.h"
#include "platform/os/registry.h"
#include "platform/ui/controls/picture.h"
#include "platform/ui/controls/static_text.h"
#include "platform/ui/desktop/desktop_opener.h"
#include "platform/ui/images/window_icon.h"
#include "platform/ui/window/messages.h"
#include "provider_config/smis_configurator/configurator_app.h"
#include "provider_config/smis_configurator/dialog_templates.h"
#include "provider_config/smis_configurator/service_restart.h"
#include "provider_config/smis_configurator/tests/configurator_fixture.h"

namespace smis_configurator_test {
namespace {

const Pool kPlainImagePool = {{"name", "images"}, {"type", "Image file"}, {"path", "/srv/images"}};

// A stand-in for Cimtuner that records its arguments, one run a line, and exits with `status`.
void InstallRecordingCimtuner(const std::string& home, int status) {
  const std::string path = home + "/bin/Cimtuner";
  // The shell expands PEGASUS_HOME when the script runs, so the record lands in the home the
  // fixture has set. Appending with ">>" keeps the stop's line when the start adds its own.
  std::ofstream(path) << "#!/bin/sh\necho \"$@\" >> \"$PEGASUS_HOME/runs\"\nexit " << status << "\n";
  // A file written by a stream is not executable, and the script could not be started without this
  // mode.
  chmod(path.c_str(), 0755);
}

using ConfiguratorProgram = ConfiguratorTest;

// Each case starts the whole program, and the running dialog is asked which file was loaded and
// whether the restart is off. A switch counts only with "/" or "-" before it, in any letter case,
// and the two switches may come in either order.
TEST_F(ConfiguratorProgram, TheCommandLineChoosesTheFileAndTheRestart) {
  const std::string other = folder_.Path("other.xml");
  // A path far longer than the old 259-byte buffer, kept whole.
  const std::string deep = folder_.Path(std::string(120, 'd') + "/" + std::string(120, 'e') + "/" +
                                        std::string(120, 'f') + "/SMIS-config.xml");
  // The part below the temporary folder is 378 bytes long: three names of 120, two slashes between
  // them and "/SMIS-config.xml" with 16. Each single name stays below the usual 255-byte limit, so
  // the folders can be created.
  std::filesystem::create_directories(std::filesystem::path(deep).parent_path());
  // The default file is written too, because the cases without a usable path fall back to it and
  // would otherwise end in the load error.
  for (const std::string& path : {other, deep, ConfigPath()}) std::ofstream(path) << ConfigurationText({kPlainImagePool});
  struct Case {
    std::vector<std::string> arguments;
    std::string file;
    bool no_restart;
  };
  // The third case has no prefix on "configfile", so the path after it is ignored as well. In the
  // fourth "/configfile" is the last argument and has no path to take, which leaves the default
  // file. In the last one both the bare "norestart" and "extra" are ignored.
  const std::vector<Case> cases = {
      {{"/CONFIGFILE", other}, other, false},
      {{"-configfile", other}, other, false},
      {{"configfile", other}, ConfigPath(), false},
      {{"/norestart", "/configfile"}, ConfigPath(), true},
      {{"-NoRestart", "-configfile", deep}, deep, true},
      {{"/configfile", deep, "/norestart"}, deep, true},
      {{"norestart", "/configfile", other, "extra"}, other, false},
  };
  for (const Case& test : cases) {
    // The manager is a single shared instance; without this a case could see the file of the case
    // before it.
    ConfigurationManager::DestroyInstance();
    std::string file;
    bool no_restart = false;
    // The values are copied out while the dialog runs, since it can no longer be asked once Run
    // has returned. Cancel ends the run without a save or a restart.
    Run(test.arguments, [&](CConfiguratorDlg& dialog) {
      file = ConfigurationManager::GetInstance()->GetConfigFilePath();
      no_restart = dialog.m_noRestart;
      dialog.PressButton(ui::id::kCancel);
    });
    // Every case has at least two arguments, so both indexes in the message are valid.
    EXPECT_EQ(file, test.file) << test.arguments[0] << " " << test.arguments[1];
    EXPECT_EQ(no_restart, test.no_restart) << test.arguments[0] << " " << test.arguments[1];
  }
  // No answer left over means that each run did show its dialog, so the lambda was called for
  // every case.
  EXPECT_EQ(script_.unanswered(), 0);
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
}

// The program is started through RunConfigurator and not through Run, because the dialog never
// appears here and an answer arranged for it would stay unused.
TEST_F(ConfiguratorProgram, AFileThatCannotBeLoadedIsNamedAndEndsTheProgram) {
  struct Case {
    std::vector<std::string> arguments;
    std::string named;
  };
  // "/configfile /norestart" takes "/norestart" as the path.
  const std::vector<Case> cases = {{{"/configfile", folder_.Path("missing.xml")}, folder_.Path("missing.xml")},
                                   {{}, ConfigPath()},
                                   {{"/configfile", "/norestart"}, "/norestart"}};
  for (const Case& test : cases) {
    ConfigurationManager::DestroyInstance();
    // The answer has to be arranged before the start, as the message box is modal and the call
    // returns only after it is closed.
    script_.AnswerTaskDialog(PressOk());
    EXPECT_EQ(RunConfigurator(test.arguments), -1) << test.named;
    // An assertion and not an expectation, because back() on an empty list is undefined.
    ASSERT_FALSE(script_.task_dialogs_shown().empty());
    const ui::TaskDialogContents& box = script_.task_dialogs_shown().back();
    EXPECT_EQ(box.title, "LumivaneSMISConfigurator");
    // Both parts of the box are joined, so the check does not depend on which of them carries the
    // text.
    const std::string text = box.main_instruction + box.content;
    EXPECT_NE(text.find("ConfigurationManager failed to load configuration from file '" + test.named +
                        "'.\r\n\r\nPlease, try to run this tool later (reboot could solve this error in case of "
                        "issues with undefined %PEGASUS_HOME% environment variable)."),
              std::string::npos)
        << text;
  }
  // The script keeps its record over all the cases, so three boxes in total means one for each
  // start.
  EXPECT_EQ(script_.task_dialogs_shown().size(), 3u);
}

// OK is pressed twice in one run: first on a file that refuses the write, then on the same file
// made writable. The first press must change nothing on disk and restart nothing, and the second
// must save the edit that is still in the grid.
TEST_F(ConfiguratorProgram, AReadOnlyFileIsReportedAndTheEditsStayForAnotherTry) {
  WriteConfiguration(ConfigurationText({kPlainImagePool}));
  const std::string before = ReadFile(ConfigPath());
  chmod(ConfigPath().c_str(), 0444);
  InstallRecordingCimtuner(Home(""), 0);
  ui::testing::TaskDialogAnswer answer = PressOk();
  std::string shown;
  // This hook runs while the box is open, the only time its window exists for a picture. The text
  // is copied here for the check after the run.
  answer.before = [&](ui::TaskDialog& box) {
    shown = script_.task_dialogs_shown().back().content;
    ASSERT_NE(box.window(), nullptr);
    Screenshot(*box.window(), "save_failed_message");
  };
  // Only one answer is arranged, so the second press must succeed without a message box.
  script_.AnswerTaskDialog(answer);
  const int result = Run({}, [&](CConfiguratorDlg& dialog) {
    ItemAt(dialog.grid(), "Concrete Pools/Concrete Pool #0/Name")->SetValue("renamed");
    EXPECT_TRUE(dialog.PressButton(ui::id::kOk));
    EXPECT_TRUE(dialog.IsCreated()) << "the dialog stays open";
    EXPECT_FALSE(dialog.IsRestarting());
    Screenshot(dialog, "read_only_file");
    EXPECT_EQ(ItemAt(dialog.grid(), "Concrete Pools/Concrete Pool #0/Name")->value(), "renamed");
    EXPECT_EQ(ReadFile(ConfigPath()), before);
    // The recording script creates this file on its first run, so its absence proves that Cimtuner
    // was not called.
    EXPECT_FALSE(std::filesystem::exists(Home("runs"))) << "nothing restarted";
    // From here the write is allowed, and the next press saves, restarts the service and ends the
    // dialog.
    chmod(ConfigPath().c_str(), 0644);
    EXPECT_TRUE(dialog.PressButton(ui::id::kOk));
  });
  // The result belongs to the second press, since the first one left the dialog open.
  EXPECT_EQ(result, 0);
  EXPECT_NE(shown.find("Cannot save the configuration file '" + ConfigPath() + "': Access is denied."),
            std::string::npos)
      << shown;
  // The whole file is compared, which shows that the name is the only thing that changed. The pool
  // is given as name, type, path, but ConfigurationText sorts it to name, path, type.
  EXPECT_EQ(ReadFile(ConfigPath()),
            ConfigurationText({{{"name", "renamed"}, {"type", "Image file"}, {"path", "/srv/images"}}}));
  // An exact match also rules out a third run or a start before the stop.
  EXPECT_EQ(ReadFile(Home("runs")),
            "--stop --name LumivaneSMISAgent\n--start --name LumivaneSMISAgent\n");
  EXPECT_EQ(script_.unanswered(), 0);
}

// Cimtuner is replaced by a script that fails, by one that never ends in time, and by nothing at
// all. The save itself succeeds in each case, so what the box tells is about the restart.
TEST_F(ConfiguratorProgram, TheRestartReportsACimtunerThatFailsOrHangs) {
  WriteConfiguration(ConfigurationText({}));
  struct Case {
    const char* name;
    std::string script;  // "" for no Cimtuner at all
    std::uint32_t limit_ms;
    // Sentences that must appear in the box; it may hold more than these.
    std::vector<std::string> told;
  };
  const std::string program = Home("bin/Cimtuner");
  // The failing script writes no "*ERROR*" line, so its sentences end right after the exit status.
  // In the hanging one "exec" puts sleep in the place of the shell, so the kill hits the sleeping
  // process itself; as a child of the shell it would live on.
  const std::vector<Case> cases = {
      {"exits 1", "exit 1", kCimtunerRunLimitMs,
       {"'" + program + " --stop --name LumivaneSMISAgent' failed with exit status 1.",
        "'" + program + " --start --name LumivaneSMISAgent' failed with exit status 1."}},
      {"hangs", "exec sleep 600", 300,
       {"'" + program + " --stop --name LumivaneSMISAgent' did not end within 300 milliseconds and was stopped."}},
      {"missing", "", kCimtunerRunLimitMs,
       {"Cannot run '" + program + " --stop --name LumivaneSMISAgent': The system cannot find the file specified."}},
  };
  for (const Case& test : cases) {
    // Removing a file that does not exist is no error, so the first case needs no special
    // treatment.
    std::filesystem::remove(program);
    if (!test.script.empty()) {
      std::ofstream(program) << "#!/bin/sh\n" << test.script << "\n";
      chmod(program.c_str(), 0755);
    }
    std::string shown;
    ui::testing::TaskDialogAnswer answer = PressOk();
    answer.before = [&](ui::TaskDialog&) { shown = script_.task_dialogs_shown().back().content; };
    // One answer for each run is enough because the failures of the stop and the start are told
    // together in a single box.
    script_.AnswerTaskDialog(answer);
    Run({}, [&](CConfiguratorDlg& dialog) {
      // The limit is set before OK starts the restart. At 300 milliseconds the hanging case costs
      // about 600 for both runs, where the normal limit would take five minutes.
      dialog.m_cimtunerLimitMs = test.limit_ms;
      dialog.PressButton(ui::id::kOk);
    });
    for (const std::string& line : test.told) EXPECT_NE(shown.find(line), std::string::npos) << test.name << shown;
  }
  EXPECT_EQ(script_.unanswered(), 0);
}

// The first run resizes the dialog and cancels it, and the second must open with the same
// placement. Between them the stored value is read directly, so a failure shows whether the
// writing or the reading went wrong.
TEST_F(ConfiguratorProgram, ThePlacementSurvivesARestartInTheCurrentUsersProfile) {
  WriteConfiguration(ConfigurationText({kPlainImagePool}));
  std::string placement;
  ui::Rect grid_before, grid_after, ok_before, ok_after, help_before, help_after;
  Run({}, [&](CConfiguratorDlg& dialog) {
    const ui::Size size = dialog.GetClientSize();
    grid_before = dialog.grid().GetRect();
    ok_before = dialog.GetDlgItem(ui::id::kOk)->GetRect();
    help_before = dialog.GetDlgItem(ui::id::kHelpCommand)->GetRect();
    // The two amounts differ, so a control that follows the wrong direction is noticed.
    dialog.Resize(dialog.GetRect().Width() + 120, dialog.GetRect().Height() + 90);
    // The frame keeps its size, so the client area grows by exactly what the window grew.
    EXPECT_EQ(dialog.GetClientSize().width, size.width + 120);
    grid_after = dialog.grid().GetRect();
    ok_after = dialog.GetDlgItem(ui::id::kOk)->GetRect();
    help_after = dialog.GetDlgItem(ui::id::kHelpCommand)->GetRect();
    Screenshot(dialog, "resized");
    // Taken after the resize and before Cancel, this is the value that closing should store.
    placement = dialog.GetPlacement();
    dialog.PressButton(ui::id::kCancel);
  });
  // The grid takes up all the growth in both directions. OK keeps its left edge and moves down by
  // 90, while Help stays in the lower right corner and moves by 120 and 90.
  EXPECT_EQ(grid_after.Width(), grid_before.Width() + 120);
  EXPECT_EQ(grid_after.Height(), grid_before.Height() + 90);
  EXPECT_EQ(ok_after.left, ok_before.left);
  EXPECT_EQ(ok_after.top, ok_before.top + 90);
  EXPECT_EQ(help_after.left, help_before.left + 120);
  EXPECT_EQ(help_after.top, help_before.top + 90);

  os::RegistryKey key;
  // SetUp has pointed the registry at the temporary folder, so this key holds only what the run
  // above wrote.
  ASSERT_EQ(os::RegistryKey::Open(os::RegistryRoot::kCurrentUser,
                                  "Software\\Lumivane SMI-S Configurator\\LumivaneSMISConfigurator\\"
                                  "LumivaneSMISConfigurator",
                                  &key),
            os::kErrorSuccess);
  std::string stored;
  ASSERT_EQ(key.QueryString("WindowPlacement", &stored), os::kErrorSuccess);
  // The dialog was cancelled, which shows that the placement is kept even when the configuration
  // is not saved.
  EXPECT_EQ(stored, placement);

  // The second run gets a new manager, as a second start of the program would.
  ConfigurationManager::DestroyInstance();
  std::string placement_again;
  Run({}, [&](CConfiguratorDlg& dialog) {
    placement_again = dialog.GetPlacement();
    dialog.PressButton(ui::id::kCancel);
  });
  EXPECT_EQ(placement_again, placement);
}

TEST_F(ConfiguratorProgram, HelpOpensTheShippedPagesAndTheWindowMenuTheAboutBox) {
  WriteConfiguration(ConfigurationText({}));
  std::vector<std::string> opened;
  // The replacement only records its target, so no browser opens during the test. Returning true
  // reports the page as opened.
  const ui::DesktopOpener previous = ui::SetDesktopOpener([&](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  std::string about_text;
  Run({}, [&](CConfiguratorDlg& dialog) {
    EXPECT_EQ(ui::GetWindowIcon(dialog, ui::WindowIconSize::kBig).size(), (ui::Size{32, 32}));
    EXPECT_EQ(ui::GetWindowIcon(dialog, ui::WindowIconSize::kSmall).size(), (ui::Size{16, 16}));
    EXPECT_TRUE(dialog.PressButton(ui::id::kHelpCommand));
    // The box is modal, so its answer must be arranged before the command is sent. It can be done
    // from inside the first answer because the configurator has already taken its own.
    script_.AnswerDialog([&](ui::Dialog& about) {
      about_text = about.GetText();
      auto* icon = about.GetControl<ui::Picture>(kAboutIconId);
      ASSERT_NE(icon, nullptr);
      EXPECT_EQ(icon->GetImageSize(), (ui::Size{32, 32})) << "the program's icon";
      std::vector<std::string> texts;
      for (ui::Window* child : about.Children()) {
        if (dynamic_cast<ui::StaticText*>(child) != nullptr) texts.push_back(child->GetText());
      }
      EXPECT_EQ(texts, (std::vector<std::string>{"Lumivane SMI-S Agent Configurator Version 1.0", ""}));
      Screenshot(about, "about_box");
      about.PressButton(ui::id::kOk);
    });
    // Send returns only after the scripted answer has closed the About box.
    dialog.Send(ui::msg::kSysCommand, CConfiguratorDlg::kAboutCommand);
    dialog.PressButton(ui::id::kCancel);
  });
  // The opener is shared by the whole process, and this one refers to the local list, so it must
  // not outlive the test.
  ui::SetDesktopOpener(previous);
  const std::string pages = LUMIVANE_BINARY_DIR "/share/lumivane/LumivaneSMISConfigurator/index.htm";
  // Comparing the whole list shows that Help opened one page and that the About box opened none.
  EXPECT_EQ(opened, std::vector<std::string>{pages});
  EXPECT_TRUE(std::filesystem::exists(pages));
  EXPECT_EQ(about_text, "About Configurator");
  // The identifiers are in the order of showing: the configurator first, then the box opened over
  // it.
  EXPECT_EQ(script_.dialogs_shown(), (std::vector<int>{kConfiguratorDialogId, kAboutDialogId}));
}

}  // namespace
}  // namespace smis_configurator_test
