// The file selector on a described page end to end, under the offscreen platform against a
// storage node on loopback with the mirror plug-in: browsing the node's image folder through
// the server's image browser writes the path's parts and the file's size into the wizard's
// parameters, the size comes from the node ("0" for a path it does not know) also over another
// host's login, and a mirror partner is reached with the one-time login that the wizard's
// server (a scripted peer) issues.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "console/controller/wait_dialogs/testing/wait_dialogs_run.h"
#include "console/dialogs/image_browser/file_browser_list_record.h"
#include "console/dialogs/image_browser/file_list_ctrl.h"
#include "console/dialogs/image_browser/open_image_dialog.h"
#include "console/wizards/controls/e2e/tests/node_page_support.h"
#include "console/wizards/controls/wizard_control_file_selector.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/testing/screenshot.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using test_support::ScriptedControlPeer;
using Match = ScriptedControlPeer::Match;

// The first selector splits the chosen path over six further parameters and works on the wizard's
// server. The second takes a host and a login from the Remote parameters and keeps just the size
// beside the path.
constexpr char kFilesPage[] = R"(<page name="files"><controls>
    <fileSelector id="image" paramName="ImagePath" keepPathInParam="ImageFolder" keepFileNameInParam="ImageName"
        keepExtensionInParam="ImageExtension" keepAliasInParam="ImageAlias" keepRealPathInParam="ImageFolders"
        keepSizeInParam="ImageSize"><caption localizable="false">Image file:</caption></fileSelector>
    <fileSelector id="remote" paramName="RemotePath" remoteHost="true" keepSizeInParam="RemoteSize">
      <caption localizable="false">On another host:</caption>
      <host><hostName valueFrom="RemoteHost"/><port valueFrom="RemotePort"/><authenticationType valueFrom="RemoteAuth"/>
        <userName valueFrom="RemoteUser"/><password valueFrom="RemotePassword"/></host></fileSelector>
  </controls></page>)";

// Opens `folder` of the listing shown.
void OpenFolder(COpenImageDialog& dialog, const std::string& folder) {
  // Finds the folder by its exact name in the current listing, so the parent must be open already.
  // A missing folder is a fatal failure that leaves this helper, and the caller wraps the call to
  // stop as well.
  const auto& items = dialog.listing().items;
  const auto found = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item->name == folder; });
  ASSERT_NE(found, items.end()) << folder;
  dialog.OpenEntry(*found);
}

// Fetches a selector of the first page by its id, with its concrete type, so the tests can call it
// directly.
class FileSelectorNodeTest : public NodePageTest {
 protected:
  WizardControlFileSelector& Selector(const char* id) { return sheet->ControlOf<WizardControlFileSelector>(0, id); }
};

TEST_F(FileSelectorNodeTest, BrowsingTheImageFolderWritesThePathsPartsAndSize) {
  // 3 * 2^20 = 3145728 bytes, the number expected later as the size's text.
  MakeFile("Pool/disk1.img", 3 << 20);
  sheet->AddPage(kFilesPage);
  sheet->AddPage(R"(<page name="next"/>)");
  ui::testing::ModalScript script;
  WaitDialogsRun waits;
  sheet->Run([&] {
    // The callback plays the user inside the modal browser: pick the root, open the folder, select
    // the file, confirm. Each step needs the listing the one before it produced.
    script.AnswerDialog([](ui::Dialog& shown) {
      auto& browser = static_cast<COpenImageDialog&>(shown);
      // Zero stands for "not found", so the assertion after the loop catches a node that does not
      // offer its image folder as a root.
      uintptr_t images = 0;
      for (uintptr_t root : browser.root_nodes()) {
        if (browser.EntryOf(root)->name == "images") images = root;
      }
      ASSERT_NE(images, 0u);
      browser.SelectTreeItem(images);
      ASSERT_NO_FATAL_FAILURE(OpenFolder(browser, "Pool"));
      for (int row = 0; row < browser.list()->GetRowCount(); ++row) {
        // Rows are matched by name and not by position, so other entries in the folder do not
        // matter.
        if (browser.list()->RecordAt(row)->GetName() == "disk1.img") browser.list()->SelectRow(row);
      }
      browser.OnOpen();
    });
    auto& image = Selector("image");
    // The browser is modal, so the click returns once a file was chosen and the selector already
    // holds the path.
    static_cast<ui::Button*>(image.GetBrowseButton())->Click();
    EXPECT_EQ(image.GetValueObject()->GetText(), "images\\Pool\\disk1.img");
    EXPECT_EQ(image.GetPathWindow()->GetText(), "images\\Pool\\disk1.img");
    EXPECT_EQ(image.GetParts().size, "3145728") << "the browser's size of the chosen file";
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet->wizard, ui::testing::ScreenshotPath("wizards", "file_selector")));
    // Leaving the page is what writes the parts into the parameters read after the run.
    sheet->wizard.PressButton(ui::psbtn::kNext);
  }, script);
  EXPECT_EQ(script.unanswered(), 0);
  // Shows the split of images\Pool\disk1.img: the alias is the first part, the real path is the
  // folders below it, and the folder is both together. The two folder values keep their closing
  // backslash, the name loses its extension and the extension its dot.
  const struct {
    const char* parameter;
    const char* value;
  } written[] = {
      {"ImagePath", "images\\Pool\\disk1.img"}, {"ImageAlias", "images"},    {"ImageFolders", "Pool\\"},
      {"ImageFolder", "images\\Pool\\"},         {"ImageName", "disk1"},      {"ImageExtension", "img"},
      {"ImageSize", "3145728"},
  };
  for (const auto& c : written) EXPECT_EQ(Context().GetParameterValue(c.parameter), c.value) << c.parameter;
}

TEST_F(FileSelectorNodeTest, TheSizeComesFromTheNodeAlsoOverAnotherHostsLogin) {
  MakeFile("sized.img", 5000);
  sheet->AddPage(kFilesPage);
  // The other host is the same node reached by its address and an explicit login, so both
  // selectors can be asked about one file.
  Context().SetParameterValue("RemoteHost", host_.GetIPAddressText());
  Context().SetParameterValue("RemotePort", host_.GetPort().GetText());
  Context().SetParameterValue("RemoteAuth", "1");
  Context().SetParameterValue("RemoteUser", "root");
  // An empty path gives an empty size, while a path the node does not know gives "0". The remote
  // selector also accepts the longer form that begins with My Computer and a drive.
  const struct {
    const char* selector;
    std::string password;
    const char* path;
    const char* size;
  } cases[] = {
      {"image", "", "images\\sized.img", "5000"},
      {"image", "", "images\\missing.img", "0"},
      {"image", "", "", ""},
      {"remote", password_, "images\\sized.img", "5000"},
      {"remote", password_, "My Computer\\C\\images\\sized.img", "5000"},
      {"remote", "wrong", "images\\sized.img", "0"},  // a refused login learns nothing
  };
  sheet->Run([&] {
    for (const auto& c : cases) {
      // The login is read from the context at each query, so one page can serve both the right and
      // the wrong password. The first selector names no host and does not use it.
      Context().SetParameterValue("RemotePassword", c.password);
      EXPECT_EQ(Selector(c.selector).GetFileSize(c.path), c.size) << c.selector << " " << c.path;
    }
  });
}

// The wizard's server is a scripted peer that issues the partner's one-time login; the partner
// is the node.
class FileSelectorPartnerTest : public NodePageTest {
 protected:
  // Starts the peer after the base has its node, then logs in to it, because the one-time login is
  // asked for over the connection to the wizard's server.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(NodePageTest::SetUp());
    std::string error;
    ASSERT_TRUE(peer_.Start(&error)) << error;
    peerHost_ = HostID("127.0.0.1", std::to_string(peer_.control_port()));
    CLVResponse reply;
    ASSERT_EQ(LumivaneFacade::Login(peerHost_, &reply, "root", peer_.password()), 0);
    ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
    sheet->AddPage(R"(<page name="partner"><controls>
        <fileSelector id="partner" paramName="PartnerPath" useOneTimeAuthToPartner="yes" keepSizeInParam="PartnerSize">
          <caption localizable="false">On the partner:</caption>
          <oneTimeAuthParams><deviceID valueFrom="DeviceId"/><partnerTargetName valueFrom="PartnerTarget"/>
            <host><hostName valueFrom="PartnerHost"/><port valueFrom="PartnerPort"/></host></oneTimeAuthParams>
        </fileSelector></controls></page>)");
    // These two name the wizard's own server, here the peer; PartnerHost and PartnerPort below
    // name the node. Keeping the two apart lets the tests see which of them a request reached.
    Context().SetParameterValue("hostName", peerHost_.GetIPAddressText());
    Context().SetParameterValue("port", peerHost_.GetPort().GetText());
    Context().SetParameterValue("DeviceId", "mirror1");
    Context().SetParameterValue("PartnerTarget", "iqn.2026-12.local.lumivane:partner");
    Context().SetParameterValue("PartnerHost", host_.GetIPAddressText());
    Context().SetParameterValue("PartnerPort", host_.GetPort().GetText());
    // The file exists on the node alone, so a size of 7000 can come from the partner only.
    MakeFile("partner.img", 7000);
  }
  // Undoes the set-up in reverse: the base is taken down while the peer still answers, and the
  // peer is stopped last.
  void TearDown() override {
    NodePageTest::TearDown();
    peer_.Stop();
  }
  WizardControlFileSelector& Selector() { return sheet->ControlOf<WizardControlFileSelector>(0, "partner"); }

  ScriptedControlPeer peer_;
  HostID peerHost_;
};

// The full request line, built from DeviceId and PartnerTarget. The peer matches it exactly, so a
// change in the order or the quoting of its parts would leave it without this reply.
constexpr char kOneTimeRequest[] = "control mirror1 -GetOneTimeAuthToPartner:\"iqn.2026-12.local.lumivane:partner\"";

TEST_F(FileSelectorPartnerTest, ThePartnerIsReachedWithTheOneTimeLoginTheServerIssues) {
  // The peer hands out the node's real credentials as the one-time login, so the following login
  // to the node succeeds.
  peer_.Reply(Match::kExact, kOneTimeRequest,
              ScriptedControlPeer::ControlReply::Ok().Field("login", "root").Field("password", password_));
  sheet->Run([&] {
    EXPECT_EQ(Selector().GetFileSize("images\\partner.img"), "7000") << "asked on the partner, the node";
    EXPECT_EQ(Selector().GetFileSize("images\\missing.img"), "0");
  });
  // One request for each of the two size queries: a login that is good for one use cannot be kept
  // for the next.
  EXPECT_EQ(peer_.CountLines(kOneTimeRequest), 2u) << "asked anew for every query";
  EXPECT_EQ(peer_.CountLines("control FileBrowser"), 0u) << "the size is never asked of the issuer";
}

TEST_F(FileSelectorPartnerTest, ARefusedOneTimeLoginBrowsesNothingAndRaisesNoChange) {
  peer_.Reply(Match::kExact, kOneTimeRequest, ScriptedControlPeer::ControlReply::Failure(404, "No such partner"));
  ui::testing::ModalScript script;
  sheet->Run([&] {
    auto& selector = Selector();
    // Without a login the partner cannot be asked, and the result is empty, unlike the "0" given
    // for a missing file.
    EXPECT_EQ(selector.GetFileSize("images\\partner.img"), "") << "refused: no size at all";
    static_cast<ui::Button*>(selector.GetBrowseButton())->Click();
    // The refused browse leaves the value as it was, which here is empty since no path had been
    // chosen.
    EXPECT_TRUE(selector.GetValueObject()->IsEmpty());
  }, script);
  EXPECT_EQ(script.unanswered(), 0);
  EXPECT_EQ(script.dialogs_shown().size(), 1u) << "the sheet alone: no browser was opened";
  // One request came from the size query and one from the browse button; neither was repeated
  // after its refusal.
  EXPECT_EQ(peer_.CountLines(kOneTimeRequest), 2u);
}

}  // namespace
