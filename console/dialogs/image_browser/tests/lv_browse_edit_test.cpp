// The browse edit of a server path in a real parent window: its layout, its text, and the path
// the remote image browser, opened by its button through the controller, puts into it.
#include <gtest/gtest.h>

#include <string>

#include "console/controller/console_front_controller.h"
#include "console/dialogs/image_browser/file_browser_list_record.h"
#include "console/dialogs/image_browser/file_list_ctrl.h"
#include "console/dialogs/image_browser/lv_browse_edit.h"
#include "console/dialogs/image_browser/server_image_browser.h"
#include "console/dialogs/image_browser/tests/browser_node.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/server_authentication.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/edit.h"

namespace {

// Holds a whole chain: the connection, a controller published as the front controller, the image
// browser the controller opens, and a visible parent window. SetUp wires them in that order, so
// the edit already finds a controller behind it when its button is used.
class ImageBrowserBrowseEdit : public BrowserNodeTest {
 protected:
  void SetUp() override {
    BrowserNodeTest::SetUp();
    // The one folder below images; the browser opens it at start-up, which is why the answers
    // below find it current without selecting anything in the tree.
    std::filesystem::create_directories(images() / "Pools");
    SharedPtr<ServerAuthentication> basic(new ServerAuthentication());
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, basic, "root", {}, false));
    connection_ = GetConnectionsStorage().FindConnection(host_);
    controller_.SetServerImageBrowser(&browser_);
    SetFrontController(&controller_);
    ASSERT_TRUE(parent_.Create(nullptr, 0, "BrowseEditHost", "Options", ui::Rect::FromSize(100, 100, 320, 60),
                               ui::style::kVisible | ui::style::kPopup | ui::style::kCaption));
    ASSERT_TRUE(edit_.Create(&parent_, ui::Rect::FromSize(10, 10, 300, 22), 1, connection_));
  }
  void TearDown() override {
    // The child window goes before its parent, and the front controller is cleared while
    // controller_ still exists, so the global pointer does not outlive the member.
    edit_.Destroy();
    parent_.Destroy();
    SetFrontController(nullptr);
    GetConnectionsStorage().RemoveConnection(host_);
    BrowserNodeTest::TearDown();
  }

  SharedPtr<Connection> connection_;
  ConsoleFrontController controller_;
  ServerImageBrowser browser_;
  ui::Window parent_;
  LVBrowseEdit edit_;
};

TEST_F(ImageBrowserBrowseEdit, TheBoxAndTheButtonShareTheControl) {
  // Right and bottom are exclusive: the box ends at 275 and the button starts at 280, which leaves
  // a gap of four pixels. Both rectangles are relative to the control, not to the parent.
  EXPECT_EQ(edit_.edit()->GetRect(), (ui::Rect{1, 1, 276, 23})) << "x 1 to 275, y 1 to 22";
  EXPECT_EQ(edit_.button()->GetRect(), (ui::Rect{280, 1, 300, 22})) << "x 280 to 299, y 1 to 21";
  // The box takes no typing; its text comes from SetText or from a chosen path.
  EXPECT_FALSE(edit_.edit()->IsEnabled());
  edit_.SetText("D:\\Pools");
  EXPECT_EQ(edit_.edit()->GetText(), "D:\\Pools");
  EXPECT_EQ(edit_.GetText(), "D:\\Pools");
}

TEST_F(ImageBrowserBrowseEdit, TheButtonPutsTheChosenPathInTheText) {
  edit_.SetText("D:\\Old");
  // Cancelled: the text stays; chosen: the folder's path replaces it.
  script_.AnswerDialog([](ui::Dialog& dialog) { dialog.EndDialog(ui::id::kCancel); });
  // Browse is modal and returns after the dialog has ended, so the answer has to be queued before
  // the call.
  edit_.Browse();
  EXPECT_EQ(edit_.GetText(), "D:\\Old");
  script_.AnswerDialog([](ui::Dialog& dialog) {
    auto& browser = static_cast<COpenImageDialog&>(dialog);
    ASSERT_NE(browser.current_folder().Get(), nullptr);
    EXPECT_EQ(browser.current_folder()->path, "images\\Pools\\");
    browser.OnOpen();
  });
  ASSERT_TRUE(edit_.button()->IsEnabled());
  // A click as the parent would receive it: the control id in the low word, the notification code
  // in the high word. This covers the message route, where Browse above was called directly.
  edit_.Send(ui::msg::kCommand, LVBrowseEdit::kButtonId | (ui::cmd::kButtonClicked << 16), 0);
  EXPECT_EQ(edit_.GetText(), "images\\Pools\\");
  EXPECT_EQ(script_.dialogs_shown(), (std::vector<int>{COpenImageDialog::kTemplateId, COpenImageDialog::kTemplateId}));
}

TEST_F(ImageBrowserBrowseEdit, WithoutAConnectionNothingIsBrowsed) {
  LVBrowseEdit alone;
  ASSERT_TRUE(alone.Create(&parent_, ui::Rect::FromSize(10, 34, 300, 22), 2, {}));
  alone.SetText("kept");
  alone.Browse();
  EXPECT_EQ(alone.GetText(), "kept");
  // The empty list shows that Browse gave up before opening a window, not that a browser was
  // opened and cancelled.
  EXPECT_TRUE(script_.dialogs_shown().empty());
  alone.Destroy();
}

}  // namespace
