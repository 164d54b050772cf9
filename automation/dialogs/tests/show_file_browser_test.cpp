// ShowFileBrowser as a script calls it, late-bound, with the dialog answered as a user would
// answer it: against the storage service on loopback (its image folder C:\images is
// <data>/volumes/C/images), and from a script's own callback on a server object that is not
// connected.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "automation/core/server/tests/script_checks.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/tree_view.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/images/window_icon.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"

namespace lumivanex::testing {
namespace {

namespace fs = std::filesystem;
using com::Variant;
using com::testing::LateBoundCaller;

// The four ids repeat those of COpenImageDialog (its kToolBarId is kToolBar here), so a control
// renumbered there has to be renumbered here too.
constexpr int kFolderTree = 1010;
constexpr int kEntryList = 1011;
constexpr int kChosenPath = 1013;
constexpr int kToolBar = 1014;

// A script's callback: two image folders, each with one folder and one file.
class ScriptedEvents : public IFileBrowserEvents {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    // The same pointer serves both interfaces, and the reference added here belongs to whoever
    // asked, as COM requires.
    if (iid == IID_IUnknown || iid == IID_IFileBrowserEvents) {
      *out = static_cast<IFileBrowserEvents*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  // Release never deletes, because the test keeps the object on its stack. The count starts at 1
  // for the test itself, so a final 1 means that each AddRef was matched by a Release.
  ULONG Release() override { return --references_; }
  // Gives the same two entries for whatever folder is asked and records the path, so a test can
  // see which folders were read. The trailing backslash marks "inner" as a folder, and the text
  // mixes a CR LF ending with a bare LF, so the reader has to cope with both. The caller owns the
  // returned BSTR.
  HRESULT OnBrowseDir(BSTR fullPath, BSTR* dirs) override {
    asked.push_back(com::ToUtf8(fullPath));
    *dirs = com::AllocBstr(std::string_view("inner\\\r\nfrom-script.img\n"));
    return S_OK;
  }
  // The last name has no line ending, unlike the last one in OnBrowseDir, so both forms of a
  // list's end are covered.
  HRESULT OnBrowseRoot(BSTR* rootDirs) override {
    *rootDirs = com::AllocBstr(std::string_view("scripted\r\nsecond"));
    return S_OK;
  }
  std::vector<std::string> asked;
  ULONG references() const { return references_; }

 private:
  std::atomic<ULONG> references_{1};
};

// The rows of the dialog's tree below `parent`, by their texts.
std::vector<std::string> TreeTexts(const ui::TreeView& tree, uintptr_t parent) {
  std::vector<std::string> texts;
  for (uintptr_t item : tree.GetChildren(parent)) texts.push_back(tree.GetItemText(item));
  return texts;
}

std::vector<std::string> ListTexts(const ui::ListView& list) {
  std::vector<std::string> texts;
  for (int row = 0; row < list.GetItemCount(); ++row) texts.push_back(list.GetItemText(row, 0));
  return texts;
}

class ShowFileBrowserTest : public ScriptTest {
 protected:
  void SetUp() override {
    ui::testing::TestApplication();
    ScriptTest::SetUp();
    images_ = fs::path(data_.path()) / "volumes" / "C" / "images";
    // Creates "images" as well as "sub". The tree is on disk before a test body connects a server,
    // and the tests expect exactly these entries in the list.
    fs::create_directories(images_ / "sub");
    std::ofstream(images_ / "sub" / "chosen.img") << std::string(3000, 'x');
    std::ofstream(images_ / "top.img") << "x";
  }
  // ShowFileBrowser(plugin, callback); its result, with the out values in `cancelled`, `path`.
  HRESULT Show(IDispatch* server, LONG plugin, IUnknown* events, Variant* cancelled, Variant* path) {
    // A late-bound out argument travels as a VARIANT that points at another VARIANT, so the method
    // writes the cancel flag straight into `cancelled`, which must outlive the call.
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_VARIANT;
    ref.pvarVal = cancelled->Out();
    // Each call gets a new caller, held in a member so that a test can still read failure() once
    // Show has returned.
    caller_ = std::make_unique<LateBoundCaller>(server);
    // Without a callback a null dispatch value fills the second place, so the method is given
    // three arguments either way.
    return caller_->Method("ShowFileBrowser",
                           {Variant::Int32(plugin), events ? Variant::Unknown(events) : Variant::Dispatch(nullptr),
                            Variant::Adopt(ref)},
                           path);
  }

  fs::path images_;
  std::unique_ptr<LateBoundCaller> caller_;
};

TEST_F(ShowFileBrowserTest, TheChosenFileComesBackWithAFalseCancelFlag) {
  com::Ptr<IDispatch> server = ConnectedServiceServer();
  ui::testing::ModalScript script;
  std::vector<std::string> roots, top, below;
  std::string shownPath;
  // The answer is registered before Show, since that call does not return until the modal dialog
  // has ended. The lambda copies what it sees into the test's locals, which are compared after the
  // run; an ASSERT in it leaves only the lambda.
  script.AnswerDialog([&](ui::Dialog& dialog) {
    auto* tree = dialog.GetControl<ui::TreeView>(kFolderTree);
    auto* list = dialog.GetControl<ui::ListView>(kEntryList);
    ASSERT_TRUE(tree && list);
    EXPECT_EQ(ui::GetWindowIcon(dialog, ui::WindowIconSize::kBig).size(), (ui::Size{32, 32})) << "the library's icon 248";
    EXPECT_EQ(ui::GetWindowIcon(dialog, ui::WindowIconSize::kSmall).size(), (ui::Size{32, 32}));
    roots = TreeTexts(*tree, ui::TreeView::kRoot);
    // Read before anything is clicked: the dialog opens with its first image folder already
    // selected and listed.
    top = ListTexts(*list);
    // Into the folder as a user would: its row in the tree, then the file in the list.
    const std::vector<uintptr_t> folders = tree->GetChildren(tree->GetChildren(ui::TreeView::kRoot).at(0));
    // Only "sub" is expected, although the folder also holds top.img: files appear in the list and
    // not in the tree.
    ASSERT_EQ(folders.size(), 1u);
    tree->SelectItem(folders[0]);
    // Selecting the tree item refills the list before SelectItem returns, so row 0 is now
    // chosen.img and no longer "sub".
    below = ListTexts(*list);
    list->ClickRow(0);
    shownPath = dialog.GetDlgItemText(kChosenPath);
    EXPECT_TRUE(ui::testing::SaveScreenshot(dialog, ui::testing::ScreenshotPath("automation", "file_browser_dialog")));
    dialog.PressButton(ui::id::kOk);
  });
  Variant cancelled, path;
  ASSERT_EQ(Show(server.get(), LUMIVANE_IMAGE_PLUGIN, nullptr, &cancelled, &path), S_OK) << caller_->failure().description;
  EXPECT_EQ(script.dialogs_shown(), std::vector<int>{216});
  // SetUp makes only the "images" content; "Event Logs" is a further image folder that the service
  // itself reports.
  EXPECT_EQ(roots, (std::vector<std::string>{"images", "Event Logs"}));
  EXPECT_EQ(top, (std::vector<std::string>{"sub", "top.img"}));
  EXPECT_EQ(below, std::vector<std::string>{"chosen.img"});
  // The path starts with the image folder's name and not with its place on disk: "images", then
  // "sub", then "chosen.img", joined by backslashes.
  EXPECT_EQ(shownPath, "images\\sub\\chosen.img");
  EXPECT_EQ(cancelled->vt, VT_BOOL);
  EXPECT_EQ(cancelled->boolVal, VARIANT_FALSE);
  ASSERT_EQ(path->vt, VT_BSTR);
  EXPECT_EQ(com::ToUtf8(path->bstrVal), "images\\sub\\chosen.img");
}

// The toolbar: three buttons without text and a separator 6 pixels wide in second place; its
// new-folder and delete buttons change the folder on disk (delete after its question).
TEST_F(ShowFileBrowserTest, TheToolbarHasItsButtonsAndChangesTheShownFolder) {
  // The new-folder and delete commands act on the folder shown in the list, here the first image
  // folder, which the dialog selects on opening.
  com::Ptr<IDispatch> server = ConnectedServiceServer();
  ui::testing::ModalScript script;
  ui::testing::TaskDialogAnswer yes;
  yes.button = ui::id::kYes;
  // Queued ahead of time because the delete question opens, and must be answered, while the delete
  // command below is still being handled.
  script.AnswerTaskDialog(yes);
  script.AnswerDialog([&](ui::Dialog& dialog) {
    auto* bar = dialog.GetControl<ui::ToolBar>(kToolBar);
    ASSERT_TRUE(bar);
    // The separator counts as a control: three buttons and one separator make 4, and it takes
    // index 1.
    ASSERT_EQ(bar->GetControlCount(), 4);
    EXPECT_EQ(bar->GetControlId(0), 228);
    EXPECT_TRUE(bar->IsSeparator(1));
    EXPECT_EQ(bar->GetSeparatorWidth(1), 6);
    EXPECT_EQ(bar->GetControlId(2), 225);
    EXPECT_EQ(bar->GetControlId(3), 226);
    // Image numbers do not follow the button order: the buttons at 0, 2 and 3 show images 1, 3 and
    // 2.
    EXPECT_EQ(bar->GetIcon(228), 1u);
    EXPECT_EQ(bar->GetIcon(225), 3u);
    EXPECT_EQ(bar->GetIcon(226), 2u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bar->GetCaptionAt(i), "") << i;
    EXPECT_TRUE(ui::testing::SaveScreenshot(*bar, ui::testing::ScreenshotPath("automation", "file_browser_toolbar")));
    auto* list = dialog.GetControl<ui::ListView>(kEntryList);
    // The command goes directly to the window procedure, so the folder is made and the list
    // refilled by the time the call returns.
    dialog.WindowProc(ui::msg::kCommand, ui::MakeParam(225, 0), 0);
    EXPECT_EQ(ListTexts(*list), (std::vector<std::string>{"New folder", "sub", "top.img"}));
    dialog.WindowProc(ui::msg::kCommand, ui::MakeParam(225, 0), 0);
    // The second folder gets the first free name, "New folder (2)", and folders stay ahead of
    // files, which moves top.img to row 3.
    EXPECT_EQ(ListTexts(*list), (std::vector<std::string>{"New folder", "New folder (2)", "sub", "top.img"}));
    // Delete works on the selected entry, so the row has to be clicked first. Row 3 is top.img,
    // counted from 0 in the list just checked.
    list->ClickRow(3);
    dialog.WindowProc(ui::msg::kCommand, ui::MakeParam(226, 0), 0);
    EXPECT_EQ(ListTexts(*list), (std::vector<std::string>{"New folder", "New folder (2)", "sub"}));
    dialog.PressButton(ui::id::kCancel);
  });
  Variant cancelled, path;
  ASSERT_EQ(Show(server.get(), LUMIVANE_HA_PLUGIN, nullptr, &cancelled, &path), S_OK);
  // Cancel drops only the choice of a path. Folders made and files deleted while the dialog was
  // open stay that way on disk.
  EXPECT_TRUE(fs::is_directory(images_ / "New folder (2)"));
  EXPECT_FALSE(fs::exists(images_ / "top.img"));
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script.unanswered(), 0);
}

TEST_F(ShowFileBrowserTest, CancelledUnsupportedAndUnreadableEndWithoutAPath) {
  com::Ptr<IDispatch> server = ConnectedServiceServer();
  ui::testing::ModalScript script;
  script.AnswerDialog([](ui::Dialog& dialog) { dialog.PressButton(ui::id::kCancel); });
  Variant cancelled, path;
  ASSERT_EQ(Show(server.get(), LUMIVANE_IMAGE_PLUGIN, nullptr, &cancelled, &path), S_OK);
  EXPECT_EQ(cancelled->boolVal, VARIANT_TRUE);
  // A cancelled run may leave the result untouched or set it to a null BSTR; a script sees no path
  // in both cases.
  EXPECT_TRUE(path->vt == VT_EMPTY || (path->vt == VT_BSTR && path->bstrVal == nullptr)) << path->vt;

  ExpectFailure(*caller_, Show(server.get(), LUMIVANE_VTL_PLUGIN, nullptr, &cancelled, &path), kPluginNotSupported,
                "Plugin does not support.\n");
  // Still the one dialog of the cancelled run, so an unsupported plug-in is refused before a
  // dialog is shown.
  EXPECT_EQ(script.dialogs_shown().size(), 1u);

  // The REZ plug-in's browser is not on this server: the dialog ends at once with code 5.
  ExpectFailure(*caller_, Show(server.get(), LUMIVANE_REZ_PLUGIN, nullptr, &cancelled, &path), kError, "Error: \n");
  EXPECT_EQ(script.unanswered(), 0);

  // Not connected and no callback: code 4, no dialog.
  com::Ptr<IDispatch> idle = ServiceServer();
  ExpectFailure(*caller_, Show(idle.get(), LUMIVANE_IMAGE_PLUGIN, nullptr, &cancelled, &path), kNotConnected,
                "Connection has not been initialized\n");
  EXPECT_EQ(script.dialogs_shown().size(), 1u);  // the REZ one ended before it showed
}

TEST_F(ShowFileBrowserTest, ADisconnectedServerWithACallbackShowsWhatTheScriptAnswers) {
  com::Ptr<IDispatch> idle = ServiceServer();
  ScriptedEvents events;
  ui::testing::ModalScript script;
  std::vector<std::string> roots, listed;
  script.AnswerDialog([&](ui::Dialog& dialog) {
    auto* tree = dialog.GetControl<ui::TreeView>(kFolderTree);
    auto* list = dialog.GetControl<ui::ListView>(kEntryList);
    roots = TreeTexts(*tree, ui::TreeView::kRoot);
    listed = ListTexts(*list);
    // Row 1 is the file "from-script.img"; row 0 is the folder "inner", shown without the
    // backslash that marked it.
    list->ClickRow(1);
    EXPECT_TRUE(ui::testing::SaveScreenshot(dialog, ui::testing::ScreenshotPath("automation", "file_browser_callback")));
    dialog.PressButton(ui::id::kOk);
  });
  // Taken before the call and compared after it, to show that browsing through the callback sends
  // nothing to a server.
  const int sent = SentCount("");
  Variant cancelled, path;
  ASSERT_EQ(Show(idle.get(), LUMIVANE_IMAGE_PLUGIN, &events, &cancelled, &path), S_OK) << caller_->failure().description;
  EXPECT_EQ(roots, (std::vector<std::string>{"scripted", "second"}));
  EXPECT_EQ(listed, (std::vector<std::string>{"inner", "from-script.img"}));
  // One question only: folders are read when they are selected, so neither "second" nor "inner"
  // has been asked for.
  EXPECT_EQ(events.asked, std::vector<std::string>{"scripted"});
  // The dialog builds this itself by joining the root "scripted" and the entry with a backslash;
  // the callback supplies bare names.
  EXPECT_EQ(com::ToUtf8(path->bstrVal), "scripted\\from-script.img");
  EXPECT_EQ(cancelled->boolVal, VARIANT_FALSE);
  EXPECT_EQ(SentCount(""), sent);
  EXPECT_EQ(events.references(), 1u);  // the dialog let go of the callback
}

}  // namespace
}  // namespace lumivanex::testing
