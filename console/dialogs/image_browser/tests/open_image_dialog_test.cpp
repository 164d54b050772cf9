// The remote image browser in a real window under the offscreen platform against a whole
// storage node with the mirror plug-in: its own channel and login, the image folders, the disk
// tiles and folder listings, new folders and deletions on disk, and what Open returns.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/dialogs/image_browser/file_browser_list_record.h"
#include "console/dialogs/image_browser/file_list_ctrl.h"
#include "console/dialogs/image_browser/tests/browser_node.h"
#include "console/model/testing/image_file_device.h"
#include "console/pages/controls/console_edit_tool_tip.h"
#include "control_client/command_builder.h"
#include "platform/os/clock.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/tree_view.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/images/window_icon.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"

namespace {

namespace fs = std::filesystem;

// These are the texts the tree shows. The computer's root is labelled with the host's name or
// address, so use RootNamed to find it by its entry name.
std::vector<std::string> RootLabels(COpenImageDialog& dialog) {
  std::vector<std::string> labels;
  for (uintptr_t root : dialog.root_nodes()) labels.push_back(dialog.tree()->GetItemText(root));
  return labels;
}

// Compares the entry's name, not the label, so kComputerRoot works whatever the host is called.
// Returns 0 when no root has the name; callers check for that before selecting.
uintptr_t RootNamed(COpenImageDialog& dialog, const std::string& name) {
  for (uintptr_t root : dialog.root_nodes()) {
    if (dialog.EntryOf(root)->name == name) return root;
  }
  return 0;
}

// The list's rows by name, in display order.
std::vector<std::string> Rows(COpenImageDialog& dialog) {
  std::vector<std::string> names;
  for (int row = 0; row < dialog.list()->GetRowCount(); ++row) {
    if (const FileBrowserListRecord* record = dialog.list()->RecordAt(row)) names.push_back(record->GetName());
  }
  return names;
}

// Returns -1 when no row has the name, which the tests also use to show that a row is gone or
// still there.
int RowNamed(COpenImageDialog& dialog, const std::string& name) {
  const std::vector<std::string> rows = Rows(dialog);
  const auto found = std::find(rows.begin(), rows.end(), name);
  return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
}

// Whether a command still goes through on `channel` of the node.
bool ChannelAnswers(const HostID& host, unsigned channel) {
  // A result of 0 means the command got through on that channel; the reply's content is not looked
  // at. After a logoff the same call fails, which is how the tests see that a channel was closed.
  LVCommandBuilder probe("GetListTargets");
  CLVResponse reply;
  return LumivaneFacade::SendCommandRaw(host, &reply, probe.GetXml(), 5, channel) == 0;
}

// Fills the image folder on disk before any browser is opened, so the first listing already holds
// two folders, two images and one file that is no image. The tests name these entries and depend
// on their exact set.
class ImageBrowserDialog : public BrowserNodeTest {
 protected:
  void SetUp() override {
    BrowserNodeTest::SetUp();
    fs::create_directories(images() / "Zeta");
    fs::create_directories(images() / "Alpha");
    // 3 << 20 is 3 * 1,048,576 = 3,145,728 bytes: the list shows it as "3 MB", and Open returns it
    // as "3145728".
    MakeFile("b.img", 3 << 20);
    MakeFile("a.lvdsk", 2048);
    MakeFile("notes.txt", 10);  // not an image: the image folder does not list it
  }
  // Opens the image folder "images" in the tree.
  static void OpenImages(COpenImageDialog& dialog) {
    const uintptr_t images = RootNamed(dialog, "images");
    // A failed ASSERT leaves this helper only, not the calling test, which then goes on with
    // whatever folder is open.
    ASSERT_NE(images, 0u);
    dialog.SelectTreeItem(images);
    dialog.BringToFront();
  }
};

// Both kinds of login must give the browser a channel that works while it is shown and is closed
// when it ends. The channel number is read inside the answer, since GetChannel is back to 0 once
// the dialog has ended.
TEST_F(ImageBrowserDialog, OpensOnItsOwnChannelWithAPlainOrAChapLogin) {
  struct Case {
    const char* name;
    bool chap;
  } cases[] = {{"plain", false}, {"chap", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenImageDialogParameters parameters = Parameters();
    parameters.credentials.Reset(new LoginCredentials);
    // Both sets of credentials are filled in for both cases; this flag alone decides which of them
    // the login uses.
    parameters.credentials->useChap = c.chap;
    parameters.credentials->login = "root";
    parameters.credentials->password = password_;
    parameters.credentials->chapLocalName = "root";
    parameters.credentials->chapLocalSecret = password_;
    COpenImageDialog dialog(parameters);
    unsigned channel = 0;
    std::vector<std::string> labels;
    const int result = Run(dialog, [&](COpenImageDialog& shown) {
      channel = shown.GetChannel();
      labels = RootLabels(shown);
      EXPECT_TRUE(ChannelAnswers(host_, channel));
      // Sent as the command that Esc produces, so the dialog ends by its own command handling and
      // not by a direct EndDialog.
      shown.Send(ui::msg::kCommand, static_cast<uintptr_t>(ui::id::kCancel));  // Esc
    });
    EXPECT_EQ(result, ui::id::kCancel);
    EXPECT_NE(channel, 0u) << "its own channel";
    // The label falls back to the address when the host has no name, so the expected value is
    // worked out the same way.
    const std::string computer = host_.GetHostName().empty() ? host_.GetIPAddressText() : host_.GetHostName();
    EXPECT_EQ(labels, (std::vector<std::string>{"images", computer}));
    EXPECT_EQ(dialog.GetChannel(), 0u);
    EXPECT_FALSE(ChannelAnswers(host_, channel)) << "Esc logs the own channel off";
  }
  // A message box would mean that a login or listing went wrong; its text is put into the failure
  // to show which.
  for (const ui::TaskDialogContents& shown : script_.task_dialogs_shown()) {
    ADD_FAILURE() << shown.main_instruction << shown.content;
  }
}

// The login comes before the window, so a refused one ends DoModal with kCancel and a message.
// DoModal is called directly because no browser window appears for an answer to act on.
TEST_F(ImageBrowserDialog, AWrongSecretEndsItWithTheAuthenticationMessage) {
  for (const bool chap : {false, true}) {
    SCOPED_TRACE(chap);
    OpenImageDialogParameters parameters = Parameters();
    parameters.credentials = PlainLogin("wrong");
    parameters.credentials->useChap = chap;
    parameters.credentials->chapLocalName = "root";
    parameters.credentials->chapLocalSecret = "wrong-secret";
    COpenImageDialog dialog(parameters);
    script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    EXPECT_EQ(dialog.DoModal(), ui::id::kCancel);
    ASSERT_FALSE(script_.task_dialogs_shown().empty());
    // The script keeps the boxes of both rounds, so the last one belongs to the current case.
    const ui::TaskDialogContents& shown = script_.task_dialogs_shown().back();
    // Instruction and content are joined, so the check does not depend on how the text is split
    // between the two.
    EXPECT_EQ(shown.main_instruction + shown.content,
              "Remote Host " + host_.GetValueText() + " Authentication failed");
    EXPECT_TRUE(dialog.GetSelectedPath().empty());
  }
  EXPECT_EQ(script_.dialogs_shown().size(), 0u) << "the browser never showed";
}

TEST_F(ImageBrowserDialog, ListsFoldersBeforeFilesAndTheDisksAsTiles) {
  COpenImageDialog dialog(Parameters());
  Run(dialog, [&](COpenImageDialog& shown) {
    EXPECT_FALSE(ui::GetWindowIcon(shown, ui::WindowIconSize::kBig).IsNull()) << "icon 101";
    OpenImages(shown);
    EXPECT_FALSE(shown.IsDiskView());
    const std::vector<std::string> rows = Rows(shown);
    // b.img stands before a.lvdsk, so the files are not sorted by name; sorting them in the list
    // would break this expectation.
    EXPECT_EQ(rows, (std::vector<std::string>{"Alpha", "Zeta", "b.img", "a.lvdsk"}))
        << "folders first, each in reply order";
    const FileBrowserListRecord* image = shown.list()->RecordAt(RowNamed(shown, "b.img"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetItem(FileBrowserListRecord::kSizeColumn)->text, "3 MB");
    // The entry's path ends in a backslash even for a file. The path that Open returns for the
    // same file, "images\b.img", has none.
    EXPECT_EQ(image->GetEntry()->path, "images\\b.img\\");
    ui::testing::SaveScreenshot(shown, ui::testing::ScreenshotPath("dialogs", "image_browser_folder"));

    // The same list control changes from rows to disk tiles when the computer's root is selected,
    // so both views are checked in one dialog.
    shown.SelectTreeItem(RootNamed(shown, COpenImageDialog::kComputerRoot));
    EXPECT_TRUE(shown.IsDiskView());
    // Without this, a list with no rows would pass the loop below without checking anything.
    ASSERT_GT(shown.list()->GetRowCount(), 0);
    for (int row = 0; row < shown.list()->GetRowCount(); ++row) {
      const FileBrowserListRecord* record = shown.list()->RecordAt(row);
      if (record != nullptr) {
        EXPECT_TRUE(record->IsDisk()) << record->GetName();
      }
    }
    ui::testing::SaveScreenshot(shown, ui::testing::ScreenshotPath("dialogs", "image_browser_disks"));
  });
}

// Adds nothing to the fixture; it gives the test a suite name of its own while keeping the same
// folders and files.
class DialogLeftPartsFileKindPicture : public ImageBrowserDialog {};

TEST_F(DialogLeftPartsFileKindPicture, FilesShowThePictureOfTheirDeviceKindWhenGivenOne) {
  OpenImageDialogParameters parameters = Parameters();
  // A picture no list of the browser has of its own: the disk tile's.
  const ui::Image kind = ui::ResourceIcons().Get(FileBrowserListRecord::kDiskIcon, 16);
  ASSERT_FALSE(kind.IsNull());
  // Given through the parameters, so it has to be set before the dialog is constructed from them.
  parameters.fileImage = kind;
  COpenImageDialog dialog(parameters);
  Run(dialog, [&](COpenImageDialog& shown) {
    OpenImages(shown);
    const FileBrowserListRecord* image = shown.list()->RecordAt(RowNamed(shown, "b.img"));
    const FileBrowserListRecord* folder = shown.list()->RecordAt(RowNamed(shown, "Alpha"));
    ASSERT_NE(image, nullptr);
    ASSERT_NE(folder, nullptr);
    // The icon is a number into the browser's list images. The number shows which slot the file
    // uses, and the picture in that slot is then compared with the one given.
    const uint32_t icon = image->GetItem(0)->icon;
    EXPECT_EQ(icon, COpenImageDialog::kGivenFileImage);
    EXPECT_TRUE(shown.GetListImage(icon).SameAs(kind)) << "the kind's picture";
    EXPECT_EQ(folder->GetItem(0)->icon, COpenImageDialog::kFolderImage) << "folders keep theirs";
  });
  // Without one, files show the plain file icon.
  COpenImageDialog plain(Parameters());
  Run(plain, [&](COpenImageDialog& shown) {
    OpenImages(shown);
    EXPECT_EQ(shown.list()->RecordAt(RowNamed(shown, "b.img"))->GetItem(0)->icon, COpenImageDialog::kFileImage);
  });
}

TEST_F(ImageBrowserDialog, FolderModeDropsTheFilesAndReturnsTheFolder) {
  COpenImageDialog dialog(Parameters(10));
  const int result = Run(dialog, [&](COpenImageDialog& shown) {
    EXPECT_FALSE(shown.GetDlgItem(COpenImageDialog::kFileNameBox)->IsEnabled());
    EXPECT_EQ(shown.GetControl<ui::ComboBox>(COpenImageDialog::kFilterBox)->GetCount(), 0);
    OpenImages(shown);
    EXPECT_EQ(Rows(shown), (std::vector<std::string>{"Alpha", "Zeta"}));
    shown.list()->SelectRow(RowNamed(shown, "Alpha"));
    shown.OnOpen();
  });
  EXPECT_EQ(result, ui::id::kOk);
  EXPECT_EQ(dialog.GetSelectedPath(), "images\\Alpha\\");
}

// In folder mode the folder open is the choice, an image folder itself too ("Choose path"
// offers the node's image folder); the computer's root is none, and Open says so and stays.
TEST_F(ImageBrowserDialog, FolderModeTakesAnOpenImageFolderItselfButNotTheComputer) {
  COpenImageDialog images(Parameters(10));
  EXPECT_EQ(Run(images, [&](COpenImageDialog& shown) {
              OpenImages(shown);
              // No row is selected here, so Open falls back to the open folder itself and returns
              // "images\".
              shown.OnOpen();
            }),
            ui::id::kOk);
  EXPECT_EQ(images.GetSelectedPath(), "images\\");

  // Queued before the browser runs, because the message appears inside OnOpen and blocks there
  // until it is answered.
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  COpenImageDialog computer(Parameters(10));
  EXPECT_EQ(Run(computer, [&](COpenImageDialog& shown) {
              const uintptr_t root = RootNamed(shown, COpenImageDialog::kComputerRoot);
              ASSERT_NE(root, 0u);
              shown.SelectTreeItem(root);
              shown.OnOpen();
              // A result of 0 means that the dialog has not been ended. The kCancel expected from
              // Run comes from the closing after this answer, not from Open.
              EXPECT_EQ(shown.result(), 0) << "the browser stays open";
            }),
            ui::id::kCancel);
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script_.task_dialogs_shown()[0].content, "Open the folder to choose first: the computer itself is no folder.");
}

TEST_F(ImageBrowserDialog, ANewFolderAppearsOnDiskAndIsFocused) {
  // With "New Folder" and "New Folder (2)" taken, the first free name is "New Folder (3)", which
  // the editor must propose.
  fs::create_directories(images() / "New Folder");
  fs::create_directories(images() / "New Folder (2)");
  COpenImageDialog dialog(Parameters());
  Run(dialog, [&](COpenImageDialog& shown) {
    OpenImages(shown);
    shown.OnNewFolder();
    ASSERT_TRUE(shown.list()->IsNaming());
    EXPECT_EQ(shown.list()->name_editor()->GetText(), "New Folder (3)");
    // Ending the edit accepts the proposed name unchanged and starts the creation on the server.
    shown.list()->EndNameEdit();
    // The folder and the end of the naming come while messages are handled, so both are waited
    // for. Looking at the focused row earlier could still meet the list as it was before the new
    // folder.
    ui::testing::PumpUntil([&] { return fs::is_directory(images() / "New Folder (3)") && !shown.list()->IsNaming(); });
    const FileBrowserListRecord* focused = shown.list()->RecordAt(shown.list()->GetFocusedRow());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->GetName(), "New Folder (3)");
  });
  EXPECT_TRUE(fs::is_directory(images() / "New Folder (3)"));
}

// What the browser's run lets out (here its answer, after a listing behind a wait dialog) ends
// the browser, logs its own channel off and reaches the caller of DoModal. Let through the
// toolkit's dialog loop, it left that loop's pointer behind, and the browser's destruction then
// ended the test program with SIGSEGV, the exception unseen.
TEST_F(ImageBrowserDialog, AnExceptionOutOfItsRunEndsTheBrowserAndReachesTheCaller) {
  OpenImageDialogParameters parameters = Parameters();
  // With credentials the browser logs in on a channel of its own, whose logoff can be checked
  // afterwards.
  parameters.credentials = PlainLogin(password_);
  unsigned channel = 0;
  std::string caught;
  {
    // Declared in an inner block, so the browser's destructor has run before the checks that
    // follow the block.
    COpenImageDialog dialog(parameters);
    script_.AnswerDialog([&](ui::Dialog& shown) {
      auto& browser = static_cast<COpenImageDialog&>(shown);
      channel = browser.GetChannel();
      OpenImages(browser);
      throw std::runtime_error("from the answer");
    });
    try {
      dialog.DoModal();
    } catch (const std::runtime_error& error) {
      caught = error.what();
    }
    // The window must be gone when DoModal lets the exception out, not only once the object is
    // destroyed.
    EXPECT_FALSE(dialog.IsCreated());
  }
  EXPECT_EQ(caught, "from the answer");
  // Zero would mean that the answer did not run or that there was no own channel, and the check
  // below would say nothing about the logoff.
  ASSERT_NE(channel, 0u);
  EXPECT_FALSE(ChannelAnswers(host_, channel)) << "the browser's own channel is logged off";
}

// Two ways lead to the same refusal: a new folder's name that would climb out of the image folder,
// and a typed file name with a colon. Each needs its own answered message box.
TEST_F(ImageBrowserDialog, ANameTheServerMustNotGetIsRefusedBeforeAnythingIsSent) {
  COpenImageDialog dialog(Parameters());
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  Run(dialog, [&](COpenImageDialog& shown) {
    OpenImages(shown);
    shown.OnNewFolder();
    shown.list()->name_editor()->SetText("..\\outside");
    shown.list()->EndNameEdit();
    // The refusal of the first name is shown while messages are handled. Waiting for it keeps the
    // two refusals apart and lets the second start from a finished edit.
    ui::testing::PumpUntil([&] { return script_.task_dialogs_shown().size() == 1; });
    shown.SetDlgItemText(COpenImageDialog::kFileNameBox, "a:b");
    shown.OnOpen();
  });
  ASSERT_EQ(script_.task_dialogs_shown().size(), 2u);
  for (const ui::TaskDialogContents& shown : script_.task_dialogs_shown()) {
    EXPECT_NE((shown.main_instruction + shown.content).find("File Name cannot contain illegal Symbols"), std::string::npos);
  }
  // Where "..\outside" would have led from the image folder on drive C.
  EXPECT_FALSE(fs::exists(fs::path(data_.path()) / "volumes/C/outside"));
  EXPECT_TRUE(dialog.GetSelectedPath().empty());
}

TEST_F(ImageBrowserDialog, DeletingTwoRowsAsksOnceAndRemovesBoth) {
  COpenImageDialog dialog(Parameters());
  // One answer for two rows: a question for each row would leave the second without an answer.
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
  Run(dialog, [&](COpenImageDialog& shown) {
    OpenImages(shown);
    shown.list()->SelectRow(RowNamed(shown, "a.lvdsk"));
    // The second argument adds the row to the selection; without it, Zeta would replace a.lvdsk.
    shown.list()->SelectRow(RowNamed(shown, "Zeta"), true);
    shown.list()->SetFocus();
    // Focus arrives through window messages, so the loop runs until the list reports it, before
    // OnDelete is called.
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return shown.list()->HasFocus(); }));
    shown.OnDelete();
    // Checked inside the answer: the list must be up to date when OnDelete returns, without
    // reopening the folder.
    EXPECT_EQ(Rows(shown), (std::vector<std::string>{"Alpha", "b.img"}));
  });
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  // A file and a folder are counted together as items; a single file is named in the question
  // instead, as in the test of the refused delete.
  EXPECT_EQ(script_.task_dialogs_shown()[0].main_instruction + script_.task_dialogs_shown()[0].content,
            "Do you want to delete 2 Items?");
  EXPECT_FALSE(fs::exists(images() / "a.lvdsk"));
  EXPECT_FALSE(fs::exists(images() / "Zeta"));
  EXPECT_TRUE(fs::exists(images() / "b.img"));
}

TEST_F(ImageBrowserDialog, ARefusedDeleteShowsTheServersTextAndRemovesNothing) {
  // A device on top of the image keeps the file in use, which makes the server refuse the
  // deletion.
  ASSERT_TRUE(console_testing::AddImageFileDevice(host_, "busy", "C:\\images\\busy.img", 1));
  COpenImageDialog dialog(Parameters());
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
  // The first answer confirms the question, the second closes the box with the server's error;
  // they are used in the order they were queued.
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  Run(dialog, [&](COpenImageDialog& shown) {
    OpenImages(shown);
    shown.list()->SelectRow(RowNamed(shown, "busy.img"));
    shown.list()->SetFocus();
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return shown.list()->HasFocus(); }));
    shown.OnDelete();
    EXPECT_NE(RowNamed(shown, "busy.img"), -1);
  });
  ASSERT_EQ(script_.task_dialogs_shown().size(), 2u);
  EXPECT_EQ(script_.task_dialogs_shown()[0].main_instruction + script_.task_dialogs_shown()[0].content,
            "Do you want to delete File busy.img?");
  const std::string refusal = script_.task_dialogs_shown()[1].main_instruction + script_.task_dialogs_shown()[1].content;
  // rfind with position 0 tests for a prefix only: the text must begin with "Failed", and the rest
  // is the server's.
  EXPECT_EQ(refusal.rfind("Failed", 0), 0u) << refusal;
  EXPECT_TRUE(fs::exists(images() / "busy.img"));
}

// The node lists the huge folder twice (once for the reply's size, then whole), which takes
// longer than the browser's 30 s request limit on a slow machine; the test does not measure that
// limit, so the clock stands still and the limit never runs out.
class ImageBrowserDialogOnManualClock : public ImageBrowserDialog {
 protected:
  // The clock is declared before the override that refers to it, so it is built first and
  // destroyed last. Both exist before SetUp runs, so the node also starts under the standing
  // clock.
  os::ManualClock clock_;
  os::ScopedClockOverride useClock_{clock_};
};

TEST_F(ImageBrowserDialogOnManualClock, AFolderWhoseListingFailsShowsNothingOfTheFolderBefore) {
  // "huge" lists longer than the console reads of one reply, and holds a file named like one
  // of the image folder's own.
  fs::create_directories(images() / "huge");
  // Over 8 MiB of names: the longest reply the console reads whole.
  for (int i = 0; i < 36000; ++i) std::ofstream(images() / "huge" / (std::to_string(i) + std::string(240, 'x') + ".img"));
  // The names just made have 245 to 249 characters, at least 36,000 * 245 = 8,820,000 in all,
  // against 8 MiB = 8,388,608. This file shares its name with one in images, so a row left over
  // from there would point at a real file here.
  std::ofstream(images() / "huge" / "b.img") << "never listed";
  struct Case {
    const char* name;
    bool stopNode;
    const char* message;  // the error shown, or none
  } cases[] = {
      {"a reply too long to read", false, "Connection Error"},
      {"the node stopped (last: the node stays down)", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The script collects the boxes of all cases; this index marks where those of the current one
    // begin.
    const std::size_t shownBefore = script_.task_dialogs_shown().size();
    if (c.message != nullptr) script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    COpenImageDialog dialog(Parameters());
    Run(dialog, [&](COpenImageDialog& shown) {
      OpenImages(shown);
      // Makes sure there are rows to be cleared: without them an empty list afterwards would prove
      // nothing.
      ASSERT_NE(RowNamed(shown, "b.img"), -1);
      uintptr_t huge = 0;
      for (uintptr_t folder : shown.tree()->GetChildren(RootNamed(shown, "images"))) {
        if (shown.tree()->GetItemText(folder) == "huge") huge = folder;
      }
      ASSERT_NE(huge, 0u);
      // Stopped after the image folder was listed and before huge is selected, so it is the second
      // listing that fails.
      if (c.stopNode) node_->Stop();
      shown.SelectTreeItem(huge);
      // The current folder moves on even though its listing fails; rows kept from images would
      // then be acted on under huge's path.
      EXPECT_EQ(shown.current_folder()->path, "images\\huge\\");
      EXPECT_EQ(Rows(shown), std::vector<std::string>{}) << "no row of images under huge's paths";
      // What deleting the "b.img" shown would do.
      const int stale = RowNamed(shown, "b.img");
      // The expected way out. What follows runs if a row was left over, and shows in the check of
      // huge\b.img whether the deletion reached the wrong file.
      if (stale < 0 || c.stopNode) return;
      script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
      shown.list()->SelectRow(stale);
      shown.BringToFront();
      shown.list()->SetFocus();
      ASSERT_TRUE(ui::testing::PumpUntil([&] { return shown.list()->HasFocus(); }));
      shown.OnDelete();
    });
    std::vector<std::string> messages;
    for (std::size_t i = shownBefore; i < script_.task_dialogs_shown().size(); ++i) {
      messages.push_back(script_.task_dialogs_shown()[i].main_instruction + script_.task_dialogs_shown()[i].content);
    }
    // For the stopped node no box at all is expected, so an empty list is compared, not an empty
    // message.
    EXPECT_EQ(messages, c.message != nullptr ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(images() / "huge" / "b.img"));
  }
}

TEST_F(ImageBrowserDialog, OpenReturnsTheChosenPathAndSize) {
  // The row and the typed name give the same path and size for a file that exists. A name without
  // an extension gets one from the filter: x becomes x.img with the image filter and x.lvdsk with
  // the "*" one, and its size stays empty because there is no such file.
  struct Case {
    const char* typed;    // the file-name box
    const char* chosen;   // the row chosen when nothing is typed
    bool allFilter;       // the filter box on the computer's "*" entry
    const char* path;
    const char* size;
  } cases[] = {
      {"", "b.img", false, "images\\b.img", "3145728"},
      {"b.img", "", false, "images\\b.img", "3145728"},
      {"x", "", false, "images\\x.img", ""},
      {"x", "", true, "images\\x.lvdsk", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed + std::string("|") + c.chosen);
    COpenImageDialog dialog(Parameters());
    dialog.SetReturnFileSize(true);
    const int result = Run(dialog, [&](COpenImageDialog& shown) {
      OpenImages(shown);
      auto* filters = shown.GetControl<ui::ComboBox>(COpenImageDialog::kFilterBox);
      const std::string wanted = c.allFilter ? "Vorlanset ( *.* )" : "Vorlanset ( *.img,lvdsk )";
      // The start index -1 searches from the first entry; the text is checked afterwards, since an
      // entry that was not found would leave the wrong filter chosen.
      filters->SetCurSel(filters->FindStringExact(-1, wanted));
      ASSERT_EQ(filters->GetText(), wanted);
      if (*c.chosen != '\0') shown.list()->SelectRow(RowNamed(shown, c.chosen));
      // Set after the row is selected, so in the first case the box is empty and the path can come
      // from the row alone.
      shown.SetDlgItemText(COpenImageDialog::kFileNameBox, c.typed);
      shown.OnOpen();
    });
    EXPECT_EQ(result, ui::id::kOk);
    EXPECT_EQ(dialog.GetSelectedPath(), c.path);
    EXPECT_EQ(dialog.GetSelectedFileSize(), c.size);
  }
}

TEST_F(ImageBrowserDialog, TypingANameWithNoFolderOpenIsRefused) {
  COpenImageDialog dialog(Parameters());
  // The filter must be set before the dialog runs, as the roots are loaded on start-up.
  dialog.SetRootFilter("Archive");  // the node has none: nothing is open
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  Run(dialog, [&](COpenImageDialog& shown) {
    EXPECT_TRUE(shown.root_nodes().empty());
    shown.SetDlgItemText(COpenImageDialog::kFileNameBox, "x");
    shown.OnOpen();
  });
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_TRUE(dialog.GetSelectedPath().empty());
}

TEST_F(ImageBrowserDialog, EnterDoesNotEndTheBrowser) {
  COpenImageDialog dialog(Parameters());
  Run(dialog, [&](COpenImageDialog& shown) {
    shown.Send(ui::msg::kCommand, static_cast<uintptr_t>(ui::id::kOk));
    // 0 means still open: the default command of the Enter key must not close the browser, with or
    // without a selection.
    EXPECT_EQ(shown.result(), 0) << "Enter is not Open";
  });
}

}  // namespace

namespace {

// A node with its own folders only (no computer folder), among them the folder of event logs,
// which the browser leaves out in browse mode 2 (no mount right) but for the root filter.
class ImageBrowserRootFilter : public BrowserNodeTest {
 protected:
  // Set in the constructor because BrowserNodeTest::SetUp runs after it; a change made after that
  // SetUp would come too late for the node it prepares.
  ImageBrowserRootFilter() { imageFolders_ = {}; }
};

TEST_F(ImageBrowserRootFilter, OnlyTheNamedFolderIsShown) {
  OpenImageDialogParameters parameters = Parameters(2);
  parameters.pluginName = "FileBrowser";
  COpenImageDialog dialog(parameters);
  dialog.SetRootFilter("Event Logs");
  std::vector<std::string> labels;
  Run(dialog, [&](COpenImageDialog& shown) { labels = RootLabels(shown); });
  EXPECT_EQ(labels, (std::vector<std::string>{"Event Logs"}));

  // The same parameters without the filter, so the difference between the two results comes from
  // SetRootFilter alone.
  COpenImageDialog unfiltered(parameters);
  Run(unfiltered, [&](COpenImageDialog& shown) { labels = RootLabels(shown); });
  EXPECT_EQ(labels, (std::vector<std::string>{"images"})) << "mode 2 leaves the folder without the right out";
}

TEST_F(ImageBrowserRootFilter, BackOpensTheFolderAFolderWasOpenedFrom) {
  std::filesystem::create_directories(images() / "A" / "B");
  COpenImageDialog dialog(Parameters());
  Run(dialog, [&](COpenImageDialog& shown) {
    ASSERT_NE(shown.current_folder().Get(), nullptr);
    EXPECT_EQ(shown.current_folder()->path, "images\\A\\") << "start-up opens the first folder";
    // B is the only entry of A, so it is item 0; at() throws if the listing is empty instead of
    // reading past its end.
    shown.OpenEntry(shown.listing().items.at(0));
    EXPECT_EQ(shown.current_folder()->path, "images\\A\\B\\");
    EXPECT_TRUE(shown.IsBackEnabled());
    shown.OnBack();
    EXPECT_EQ(shown.current_folder()->path, "images\\A\\");
    // Going back uses up the step that opening B had recorded, so the button is disabled again at
    // the folder opened on start-up.
    EXPECT_FALSE(shown.IsBackEnabled()) << "one folder pair remains, no tree target";
  });
}

}  // namespace
