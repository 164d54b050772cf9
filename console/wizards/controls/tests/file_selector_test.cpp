// The file selector's path texts and its description, without a server: the split into the
// parts the wizard gets, the root path, the replaced extension and the proposed name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/dialogs/image_browser/filter_description.h"
#include "console/wizards/controls/file_selector_path.h"
#include "console/model/advanced_server_options.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/services/options/options_history.h"
#include "console/wizards/controls/tests/control_support.h"
#include "console/wizards/controls/tests/page_support.h"
#include "console/wizards/controls/wizard_control_file_selector.h"
#include "platform/ui/controls/button.h"

namespace {

// A path is split at its first backslash, its last backslash and the last dot of its name. A path
// that lacks one of the needed pieces leaves all parts empty rather than half filled.
TEST(FileSelectorPath, SplitsAServerPathIntoItsParts) {
  // In view mode 2 the path must name a file, so a folder, a two-part path or a name without a dot
  // gives nothing. In view mode 8 the path is itself a folder: it goes whole into the alias, and
  // joining adds the closing backslash. The last dot decides the extension, so a.b.img gives a.b
  // and img, while disk1. keeps its dot in the name and has an empty extension.
  const struct {
    const char* path;
    int viewMode;
    const char* alias;
    const char* folders;
    const char* name;
    const char* extension;
    const char* joined;  // what keepPathInParam receives
  } cases[] = {
      {"My Computer\\D\\Images\\disk1.img", 2, "My Computer", "D\\Images\\", "disk1", "img", "My Computer\\D\\Images\\"},
      {"My Computer\\D\\Images\\", 2, "", "", "", "", ""},            // a folder
      {"My Computer\\D/", 2, "", "", "", "", ""},
      {"images\\disk1.img", 2, "", "", "", "", ""},                   // two parts
      {"My Computer\\D\\disk1", 2, "", "", "", "", ""},               // no dot
      {"My Computer\\D\\.img", 2, "", "", "", "", ""},                // an extension alone
      {"My Computer\\D\\disk1.", 2, "My Computer", "D\\", "disk1.", "", "My Computer\\D\\"},
      {"C:\\images\\a.b.img", 2, "C:", "images\\", "a.b", "img", "C\\images\\"},  // the colon goes
      {"My Computer\\D\\Images", 8, "My Computer\\D\\Images", "", "", "", "My Computer\\D\\Images\\"},
      {"", 2, "", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    SelectedFileParts parts;
    // The old extension is there to be overwritten. A rejected path must clear it, or the wizard
    // would pair the extension of an earlier choice with an empty name.
    parts.extension = "stale";
    SplitSelectedPath(c.path, c.viewMode, parts);
    EXPECT_EQ(parts.alias, c.alias);
    EXPECT_EQ(parts.folders, c.folders);
    EXPECT_EQ(parts.fileName, c.name);
    EXPECT_EQ(parts.extension, c.extension);
    // The joined text is built from the parts just split, so it is empty whenever the split
    // refused the path.
    EXPECT_EQ(JoinAliasAndFolders(parts), c.joined);
  }
}

TEST(FileSelectorPath, TheRootPathReplacesTheAliasAndTheExtensionIsReplacedOrAppended) {
  // The text before the first backslash is the alias, and the root takes its place: with C:\pool,
  // images\dir\x.img becomes C:\pool\dir\x.img. A drive such as D: is treated like any other
  // alias. Without an alias, or with an empty root, the path comes back as it was.
  const struct {
    const char* root;
    const char* path;
    const char* mapped;
  } roots[] = {
      {"C:\\pool", "images\\dir\\x.img", "C:\\pool\\dir\\x.img"},
      {"C:\\pool", "D:\\dir\\x.img", "C:\\pool\\dir\\x.img"},
      {"C:\\pool", "\\dir\\x.img", "\\dir\\x.img"},  // no alias before the first backslash
      {"C:\\pool", "x.img", "x.img"},
      {"", "images\\dir\\x.img", "images\\dir\\x.img"},
  };
  for (const auto& c : roots) EXPECT_EQ(MapRootAlias(c.root, c.path), c.mapped) << c.path;

  // The dot is looked for in the last part of the path alone, so the one in my.dir is not taken
  // for an extension and .img is appended to c. A name ending in a dot gets no second dot, and an
  // empty extension means that nothing is replaced.
  const struct {
    const char* path;
    const char* extension;
    const char* replaced;
  } extensions[] = {
      {"My Computer\\D\\c.vhd", "img", "My Computer\\D\\c.img"},
      {"My Computer\\D\\c", "img", "My Computer\\D\\c.img"},          // the name stays
      {"My Computer\\D\\my.dir\\c", "img", "My Computer\\D\\my.dir\\c.img"},
      {"c.", "img", "c.img"},
      {"c.vhd", "", "c.vhd"},
  };
  for (const auto& c : extensions) EXPECT_EQ(ReplaceFileExtension(c.path, c.extension), c.replaced) << c.path;
}

// With no history the numbering starts at 1. After disk3 and disk1 the proposal is disk4, and the
// text [ext] is carried over as it stands. An entry from another folder is proposed unchanged. An
// entry in the pool's own numbering that cannot be counted on, such as disk0 or diskx, gives no
// proposal at all.
TEST(FileSelectorPath, ProposesTheNextNumberedNameFromTheHistory) {
  const struct {
    std::vector<std::string> history;
    bool proposed;
    const char* proposal;
  } cases[] = {
      {{}, true, "C:\\pool\\disk1.[ext]"},
      {{"C:\\pool\\disk3.[ext]", "C:\\pool\\disk1.[ext]"}, true, "C:\\pool\\disk4.[ext]"},
      {{"D:\\other\\x.img"}, true, "D:\\other\\x.img"},
      {{"C:\\pool\\disk0.[ext]"}, false, ""},
      {{"C:\\pool\\diskx.[ext]"}, false, ""},
      {{"C:\\pool\\disk3.img"}, false, ""},  // no placeholder after the number
  };
  for (const auto& c : cases) {
    // A fresh string for each case keeps an earlier proposal from passing for this one.
    std::string proposal;
    EXPECT_EQ(ProposeSelectorPath("C:\\pool", "disk", c.history, proposal), c.proposed)
        << (c.history.empty() ? "" : c.history.front());
    // After a refusal just the return value counts; the test makes no demand on the text left in
    // the output.
    if (c.proposed) {
      EXPECT_EQ(proposal, c.proposal);
    }
  }
}

TEST(FileSelectorDescription, ReadsItsAttributesFilterAndReplacesTheExtensionOfAValueSet) {
  SharedPtr<WizardPageControl> control = ReadControl(R"(<fileSelector paramName="Path"
      replaceExtensionWith="img" viewMode="10" remoteHost="yes" keepSizeInParam="Size">
      <rootPath>C:\pool</rootPath>
      <host><hostName valueFrom="RemoteHost"/><port valueFrom="RemotePort"/></host>
      <filter><aliases><alias>images</alias></aliases><extensions><extension>.img</extension></extensions></filter>
    </fileSelector>)");
  auto& selector = As<WizardControlFileSelector>(control);
  // The filter may be null when the description has none, as the plain selector below shows, so it
  // is asserted before use.
  ASSERT_NE(selector.GetFilter(), nullptr);
  EXPECT_TRUE(selector.GetFilter()->IsAliasAccepted("images"));
  EXPECT_FALSE(selector.GetFilter()->IsAliasAccepted("My Computer"));
  EXPECT_FALSE(selector.GetFilter()->IsExtensionAccepted(".vhd"));
  // The description's rootPath feeds the same mapping as MapRootAlias: images is dropped and
  // C:\pool stands in its place.
  EXPECT_EQ(selector.GetRealPath("images\\dir\\x.img"), "C:\\pool\\dir\\x.img");
  // The extension is replaced as the value is set, so whoever reads the value afterwards sees
  // c.img and not c.vhd. The second value has no extension and gets one appended.
  selector.SetValue("images\\c.vhd");
  EXPECT_EQ(selector.GetValueObject()->GetText(), "images\\c.img");
  selector.SetValue("images\\c");
  EXPECT_EQ(selector.GetValueObject()->GetText(), "images\\c.img");
  // A clone keeps the description and the shared filter, not the value's parts.
  std::unique_ptr<WizardPageControl> clone(selector.Clone());
  // Comparing the two results shows that both controls use the same filter object rather than two
  // equal ones.
  EXPECT_EQ(static_cast<WizardControlFileSelector&>(*clone).GetFilter(), selector.GetFilter());
  EXPECT_EQ(static_cast<WizardControlFileSelector&>(*clone).GetRealPath("a\\b"), "C:\\pool\\b");

  // Without the attributes the selector has no filter and leaves a value's extension alone, so the
  // replacement above comes from replaceExtensionWith and is not a default.
  SharedPtr<WizardPageControl> plain = ReadControl(R"(<fileSelector paramName="Path"/>)");
  EXPECT_EQ(As<WizardControlFileSelector>(plain).GetFilter(), nullptr);
  As<WizardControlFileSelector>(plain).SetValue("images\\c.vhd");
  EXPECT_EQ(plain->GetValueObject()->GetText(), "images\\c.vhd");
}

using FileSelectorPage = DescribedPageTest;

// The event handler in the description writes yes into Changed, which makes a raised change
// visible as a context parameter.
TEST_F(FileSelectorPage, TheLocalDialogTakesAPackageOfThisMachineWithoutRaisingAChange) {
  sheet->AddPage(R"(<page name="package"><controls>
      <fileSelector id="package" paramName="Package" useCustomFileBrowser="false" historyKey="packages"
          keepFileNameInParam="PackageName" replaceExtensionWith="img">
        <caption localizable="false">Package:</caption>
        <events><event eventType="OnValueChanged">
          <do operation="DoSetContextParamValue" targetName="Changed" value="yes"/></event></events>
      </fileSelector></controls></page>)");
  // The answer is queued before the sheet runs, because the click on Browse returns after the
  // dialog has been answered and leaves no room to reply in between.
  ui::testing::ModalScript script;
  script.AnswerFileDialog({"/srv/packages/agent.msi"});
  sheet->Run([&] {
    auto& selector = sheet->ControlOf<WizardControlFileSelector>(0, "package");
    // The page opened on the path box; the press of Browse takes the focus from it, as a user's
    // does, and its leaving counts as an edit of its own before the dialog.
    selector.GetBrowseButton()->SetFocus();
    // The focus change is waited for, so that the edit it causes in the path box is over before
    // the marker is cleared.
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return selector.GetBrowseButton()->HasFocus(); }));
    // Clearing the marker at this point separates the two causes: whatever is in Changed after the
    // click can come from the dialog alone.
    Context().SetParameterValue("Changed", "");
    static_cast<ui::Button*>(selector.GetBrowseButton())->Click();
    EXPECT_EQ(selector.GetValueObject()->GetText(), "/srv/packages/agent.msi") << "taken as chosen, no extension replaced";
    EXPECT_EQ(Context().GetParameterValue("Changed"), "") << "the local dialog raises no change";
  }, script);
  // One shown dialog proves that the value came through the dialog and that no second one was
  // opened.
  EXPECT_EQ(script.file_dialogs_shown().size(), 1u);
  const SharedPtr<OptionsHistory::HistoryList> history =
      GetConfigurationManager().GetHistoryOptions().GetHistory("packages");
  // The history may be null for a key that was not used, so it is asserted before front() is read.
  // The newest choice stands at the front.
  ASSERT_NE(history.Get(), nullptr);
  EXPECT_EQ(history->front(), "/srv/packages/agent.msi");
}

// The pool path is taken from the options of the connection whose host and port match the
// context's hostName and port. The connection must therefore be stored, and its options set,
// before the page opens.
TEST_F(FileSelectorPage, ProposesTheNextNumberedImageInTheServersDefaultPool) {
  const HostID server("127.0.0.8", "3261");
  SharedPtr<Connection> connection(new Connection(server, {}, "", {}, true));
  ASSERT_TRUE(GetConnectionsStorage().Add(connection));
  AdvancedServerOptions options;
  options.SetDefaultStoragePoolPath("C:\\pool");
  connection->SetAdvancedServerOptions(options);
  // This entry makes the expected number 4. It has to lie in the server's pool and begin with the
  // description's autoText, or it would not count as one of the numbered disks.
  GetConfigurationManager().GetHistoryOptions().AddHistoryValue("poolDisks", "C:\\pool\\disk3.[ext]");
  sheet->AddPage(R"(<page name="auto"><controls>
      <fileSelector id="auto" paramName="AutoPath" historyKey="poolDisks">
        <value autoGenerate="true" autoText="disk"/></fileSelector></controls></page>)");
  // Both parameters are set before Run, because the value is generated as the page opens and is
  // already checked in the callback.
  Context().SetParameterValue("hostName", "127.0.0.8");
  Context().SetParameterValue("port", "3261");
  sheet->Run([&] {
    EXPECT_EQ(sheet->ControlOf<WizardControlFileSelector>(0, "auto").GetValueObject()->GetText(),
              "C:\\pool\\disk4.[ext]") << "the placeholder stays for the wizard to fill";
  });
  // The connection storage is reached through a global function and outlives this test, so the
  // entry is taken out again for the tests that follow.
  GetConnectionsStorage().RemoveConnection(server);
}

}  // namespace
