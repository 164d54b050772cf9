/*
 * Checks the desktop helpers: help topics, the clipboard, file filters and file dialogs. Tests
 * that need the toolkit start with TestApplication. A ModalScript stands in for the user and
 * answers file dialogs in the order its answers were queued. The last test runs a dialog from a
 * worker thread while the test's own thread pumps the UI loop.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/os/thread.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/desktop/clipboard.h"
#include "platform/ui/desktop/desktop_opener.h"
#include "platform/ui/desktop/file_dialog.h"
#include "platform/ui/desktop/help.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/messages.h"

namespace ui {
namespace {

TEST(Help, TopicsNameAPageOfTheHelpFilesFolderAndOpenWithTheDesktopOpener) {
  struct Case {
    const char* topic;
    const char* page;
  };
  // The cases cover a plain topic, an upper-case extension with a page in a subfolder,
  // backslashes, and a file without "::".
  const Case cases[] = {
      {"/opt/lumivane/Help/console.chm::/gettingstarted.htm", "/opt/lumivane/Help/console/gettingstarted.htm"},
      {"/opt/lumivane/Help/console.CHM::/wizards/add_device.htm", "/opt/lumivane/Help/console/wizards/add_device.htm"},
      {"C:\\Lumivane\\Help\\backup.chm::/gettingstarted.htm", "C:/Lumivane/Help/backup/gettingstarted.htm"},
      {"/opt/lumivane/Help/console.chm", "/opt/lumivane/Help/console/index.htm"},
  };
  for (const Case& c : cases) EXPECT_EQ(HelpTopicLocation(c.topic), c.page) << c.topic;

  std::vector<std::string> opened;
  // The replacement opener records its targets, so nothing is really opened. It refers to the
  // local vector and therefore has to be taken out again before the test returns; the checks in
  // between are EXPECT, which lets the test go on to that step after a failure.
  const DesktopOpener previous = SetDesktopOpener([&](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  EXPECT_TRUE(ShowHelpTopic(cases[0].topic));
  EXPECT_FALSE(ShowHelpTopic(""));
  SetDesktopOpener(previous);
  // Exactly one entry shows that the empty topic was refused before it reached the opener.
  EXPECT_EQ(opened, (std::vector<std::string>{cases[0].page}));
}

TEST(Clipboard, HoldsTextUntilReplacedOrCleared) {
  testing::TestApplication();
  SetClipboardText("iqn.2026-12.local.lumivane:storage-1-disk1");
  EXPECT_EQ(GetClipboardText(), "iqn.2026-12.local.lumivane:storage-1-disk1");
  ClearClipboard();
  EXPECT_EQ(GetClipboardText(), "");
}

TEST(FileFilter, EntriesArePairsUpToTheDoubleBar) {
  using Entries = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* filter;
    Entries entries;
  };
  // "Broken|" has a name but no pattern to pair it with, so it yields no entry, as does an empty
  // filter.
  const Case cases[] = {
      {"Logs (*.log)|*.log|All files (*.*)|*.*||", {{"Logs (*.log)", "*.log"}, {"All files (*.*)", "*.*"}}},
      {"Images|*.img;*.spsp||", {{"Images", "*.img;*.spsp"}}},
      {"Broken|", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseFileFilter(c.filter), c.entries) << c.filter;
}

TEST(FileDialog, AScriptedChoiceGetsTheDefaultExtensionAndACancelLeavesNoPath) {
  testing::TestApplication();
  testing::ModalScript script;
  script.AnswerFileDialog({"/tmp/exported-log"});
  // An answer without paths stands for the user cancelling the dialog.
  script.AnswerFileDialog({});
  FileDialog save(FileDialog::Kind::kSave);
  save.SetTitle("Save log as");
  save.SetFilter("Logs (*.log)|*.log||");
  save.SetDefaultExtension("log");
  EXPECT_EQ(save.DoModal(), id::kOk);
  EXPECT_EQ(save.GetPathName(), "/tmp/exported-log.log");
  FileDialog open(FileDialog::Kind::kOpen);
  open.SetTitle("Open image");
  EXPECT_EQ(open.DoModal(), id::kCancel);
  EXPECT_EQ(open.GetPathName(), "");
  EXPECT_EQ(script.file_dialogs_shown(), (std::vector<std::string>{"Save log as", "Open image"}));
}

// Work the run's loop does may throw: the exception ends the file dialog and reaches the caller
// of DoModal. Let through the toolkit's dialog loop, it left that loop's pointer behind, and the
// dialog's destruction then ended the program with SIGSEGV.
TEST(FileDialog, AnExceptionOutOfTheRunsWorkEndsTheRunAndReachesTheCaller) {
  testing::TestApplication();
  FileDialog open(FileDialog::Kind::kOpen);
  // Posted before DoModal, the task waits in the queue until the dialog's own loop runs it, so the
  // exception is thrown inside that loop.
  PostToUiThread([] { throw std::runtime_error("from a task"); });
  EXPECT_THROW(open.DoModal(), std::runtime_error);
  testing::ModalScript script;
  script.AnswerFileDialog({"/srv/images/a.img"});
  EXPECT_EQ(FileDialog(FileDialog::Kind::kOpen).DoModal(), id::kOk) << "the loop is sound after it";
}

TEST(FileDialog, AWorkersCallIsCarriedToTheUiThread) {
  testing::TestApplication();
  testing::ModalScript script;
  script.AnswerFileDialog({"/srv/images/a.img", "/srv/images/b.img"});
  testing::DoneFlag done;
  int result = 0;
  std::vector<std::string> paths;
  os::Thread worker;
  worker.Start([&] {
    FileDialog open(FileDialog::Kind::kOpen);
    open.SetMultiSelect(true);
    result = open.DoModal();
    paths = open.GetPathNames();
    done.Set();
    return 0u;
  });
  // The worker's DoModal needs this thread to run the dialog, so the pumping has to come before
  // Join; joining first would leave both threads waiting for each other. After Join the worker's
  // writes to result and paths can be read without a lock.
  ASSERT_TRUE(testing::PumpUntil(done));
  worker.Join(os::kInfinite);
  EXPECT_EQ(result, id::kOk);
  EXPECT_EQ(paths, (std::vector<std::string>{"/srv/images/a.img", "/srv/images/b.img"}));
}

}  // namespace
}  // namespace ui
