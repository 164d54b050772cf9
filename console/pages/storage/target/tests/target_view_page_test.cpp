// A target's page in a real window: the device rows' escaping, sizes and states, the panels'
// layout as they collapse, the "Add Device" link of a lone mirrored device, the session rows'
// icons by the initiator's own name, and the permission rows' tags read back.
#include "console/pages/storage/target/target_view_page_ex.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/model/initiator.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/permission.h"
#include "console/model/target.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/storage/devices_list_record.h"
#include "console/pages/storage/initiator_icon.h"
#include "console/pages/storage/target_list_record.h"
#include "console/shell/console_images.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/document.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_picture.h"

namespace {

using controls_testing::HostWindow;

constexpr char kTarget[] = "iqn.2026-12.local.lumivane:page";

// Makes a device that names kTarget but is not attached to it; a test adds it with AddDevice. The
// type must already be in the registry, as SetUp provides for "imagefile" and "Duplane".
SharedPtr<Device> MakeDevice(const std::string& name, const std::string& type = "imagefile") {
  SharedPtr<Device> device(new Device());
  device->SetParameter("DeviceName", name);
  device->SetParameter("TargetName", kTarget);
  device->SetDeviceType(GetDeviceTypesRegistry().FindDeviceType(type));
  return device;
}

// The element of `root`'s subtree for which `match` holds, depth first; null when none.
const ui::markup::Element* Find(const ui::markup::Element* root, const std::function<bool(const ui::markup::Element&)>& match) {
  // Null is accepted, so a caller can pass the root of a document without a test of its own.
  if (root == nullptr) return nullptr;
  if (match(*root)) return root;
  for (size_t i = 0; i < root->child_count(); ++i) {
    if (const ui::markup::Element* found = Find(root->child(i), match)) return found;
  }
  return nullptr;
}

// Works without a server: the connection is built directly and the target parsed from a literal
// reply. Devices, initiators and permissions go straight into the model, and SetItem then brings
// them onto the page.
class TargetPage : public ::testing::Test {
 protected:
  void SetUp() override {
    controls_testing::PrepareConsole();
    UseConsoleThemeIcons();
    // Released and loaded again, so each test starts from a freshly read registry.
    ReleaseLumivaneProductsRegistry();
    ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
    // Clears types left by an earlier test in the same process; TearDown clears those added here.
    FreeDeviceTypesRegistry();
    GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo("imagefile", 0, "Vorlanset", "1", {}, "Image", false)), 11111);
    GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo("Duplane", 0, "Duplane", "Duplane", {}, "Mirror", false)), 11111);
    // Once parsed, the alias reads "page & alias", the title that the layout test expects.
    connection_->SetTargets("<response><Target><TargetName>" + std::string(kTarget) +
                            "</TargetName><TargetAlias>page &amp; alias</TargetAlias></Target></response>");
    target_ = connection_->FindTarget(kTarget);
    ASSERT_NE(target_.Get(), nullptr);
    item_ = GetSnapinsStorage().CreateTargetItem(connection_, target_);
    ASSERT_TRUE(page_.Create(&host_));
    page_.Move(ui::Rect::FromSize(0, 0, 1000, 700));
    page_.Show(true);
  }
  void TearDown() override { FreeDeviceTypesRegistry(); }

  // Declared before page_, so the parent window is still there when the page is destroyed.
  HostWindow host_{1000, 700};
  SharedPtr<Connection> connection_{new Connection(HostID("", "127.1.0.9", "3261"), {}, "root", {}, false)};
  SharedPtr<Target> target_;
  SharedPtr<SnapinItem> item_;
  TargetViewPageEx page_;
};

TEST_F(TargetPage, DeviceRowsEscapeTheirTextsAndTellSizesAndStates) {
  struct Case {
    const char* name;
    const char* state;  // null: no "state" parameter
    std::string stateText;
  };
  // A device without a state reads "Disabled", the same as state 3, while a state of 2 gives an
  // empty text. The two are kept apart on purpose: absent is not the same as unknown.
  const Case cases[] = {
      {"a&b", "0", "Active"},
      {"<x>", "1", "Non-active"},
      {"it's", "3", "Disabled"},
      {"plain", nullptr, "Disabled"},
      {"odd", "2", ""},
  };
  for (const Case& c : cases) {
    SharedPtr<Device> device = MakeDevice(c.name);
    if (c.state != nullptr) device->SetParameter("state", c.state);
    // The record is built on its own, without a list, so only its texts and markup are tested.
    DevicesListRecord record(device, 0);
    record.BuildMarkup();
    // The cell's plain text keeps the name as it is; only the markup is escaped.
    EXPECT_EQ(record.GetItem(0)->text, c.name);
    EXPECT_EQ(record.GetItem(3)->text, c.stateText) << c.name;
    const std::string& markup = record.GetItem(0)->markup;
    // Only names with these characters must differ from their markup. "it's" and "plain" may stand
    // there unchanged.
    if (std::string(c.name).find_first_of("&<>") != std::string::npos) {
      EXPECT_EQ(markup.find(c.name), std::string::npos) << "escaped: " << markup;
    }
    ui::markup::MarkupContext context;
    ui::markup::MarkupDocument document(context);
    ASSERT_TRUE(document.SetMarkup(markup)) << markup;
    // The reverse check: parsed again, the escaped text must give the original name, so escaping
    // twice would fail here.
    EXPECT_NE(controls_testing::WithText(document.root(), c.name), nullptr) << "read back as the name: " << markup;
  }
  // The unit changes at 1024 * 1024 * 1024 = 1073741824 bytes. One byte less is still told in MB
  // and rounds up to 1024; 1610612736 is 1.5 times that limit, and 52428800 is 50 * 1048576.
  const struct {
    uint64_t bytes;
    std::string text;
  } sizes[] = {{1073741823ull, "1024 MB"}, {1073741824ull, "1 GB"}, {1610612736ull, "1.5 GB"}, {52428800ull, "50 MB"}};
  for (const auto& s : sizes) EXPECT_EQ(DeviceSizeText(s.bytes), s.text) << s.bytes;
}

TEST_F(TargetPage, SessionIconsFollowTheInitiatorsOwnName) {
  // The vmware name is marked as a partner and still gets 277, so the rule for that name comes
  // before the partner rule. The partner flag decides only for names that no earlier rule claims.
  const struct {
    const char* name;
    bool partner;
    uint32_t icon;
  } cases[] = {
      {"iqn.1991-05.com.microsoft:host", false, 277}, {".microsoft:begins", false, 277},
      {"iqn.2008-08.com.dravolin:node", false, 278},  {"iqn.1998-01.com.vmware:esx-1", true, 277},
      {"iqn.2026-12.local.lumivane:partner", true, 279}, {"iqn.2026-12.local.lumivane:other", false, 277},
  };
  for (const auto& c : cases) EXPECT_EQ(InitiatorIconId(c.name, c.partner), c.icon) << c.name;

  SharedPtr<Device> device = MakeDevice("mirror1", "Duplane");
  // The partner is given in the second node's parameter and in capitals, while the initiator is in
  // small letters. This checks that both parameters are read and that case is ignored.
  device->SetParameter("ha_partner_node2_target_name", "IQN.2026-12.LOCAL.LUMIVANE:PARTNER");
  target_->AddDevice(device);
  target_->AddInitiator(SharedPtr<Initiator>(new Initiator("iqn.2026-12.local.lumivane:partner")));
  target_->AddInitiator(SharedPtr<Initiator>(new Initiator("iqn.2008-08.com.dravolin:node")));
  page_.SetItem(item_, {}, false);
  ASSERT_EQ(page_.initiators_list().GetRowCount(), 2);
  // The rows stand in the order in which the initiators were added: the partner first, then the
  // dravolin node.
  EXPECT_EQ(page_.initiators_list().GetRow(0)->record->GetItem(0)->icon, 279u);
  EXPECT_EQ(page_.initiators_list().GetRow(1)->record->GetItem(0)->icon, 278u);
  EXPECT_TRUE(IsMirrorPartnerOf(*target_, "iqn.2026-12.local.lumivane:partner"));
  EXPECT_FALSE(IsMirrorPartnerOf(*target_, "iqn.2008-08.com.dravolin:node"));
}

TEST_F(TargetPage, AddDeviceIsWithheldOnlyForALoneMirroredDevice) {
  // Only the third case withholds the link: exactly one device, and that one mirrored. With a
  // second device beside the mirror the link is back.
  const struct {
    std::vector<const char*> types;
    bool link;
  } cases[] = {{{}, true}, {{"imagefile"}, true}, {{"Duplane"}, false}, {{"Duplane", "imagefile"}, true}};
  for (const auto& c : cases) {
    // The cases share the target, so the devices of the case before must go first.
    target_->GetDevices()->clear();
    int n = 0;
    for (const char* type : c.types) target_->AddDevice(MakeDevice("d" + std::to_string(n++), type));
    page_.SetItem(item_, {}, false);
    EXPECT_EQ(page_.can_add_devices(), c.link) << c.types.size();
    // The page's own answer and the link in the panel's markup are checked separately, since
    // either could change without the other.
    EXPECT_EQ(page_.devices_panel().GetMarkupText().find("Tag='300'") != std::string::npos, c.link);
    EXPECT_NE(page_.devices_panel().GetMarkupText().find("(" + std::to_string(c.types.size()) + ")"), std::string::npos);
  }
}

TEST_F(TargetPage, ACollapsedPanelMovesTheNextOneUnderItsTitle) {
  target_->AddDevice(MakeDevice("one"));
  target_->AddDevice(MakeDevice("two"));
  // Both the identifier and the name hold characters that are special in markup, for the tag and
  // text checks further down.
  target_->AddPermission(SharedPtr<Permission>(new Permission(
      "id&<'>", kTarget, CHAPAuthenticationDescriptor("name <&>", "secretsecret12", "", ""))));
  page_.SetItem(item_, {}, false);
  // A copy, so these values stay as they were after the panel collapses.
  const TargetViewPageEx::Layout expanded = page_.layout();
  // The list starts 56 pixels below the top of its panel, each following panel starts 10 below the
  // list before it, and the page ends 20 below the last list.
  EXPECT_EQ(expanded.devicesListTop, expanded.devicesPanelTop + 56);
  EXPECT_EQ(expanded.initiatorsPanelTop, expanded.devicesListTop + expanded.devicesListHeight + 10);
  EXPECT_GT(expanded.devicesListHeight, 25) << "two rows";
  EXPECT_EQ(expanded.permissionsPanelTop, expanded.initiatorsListTop + expanded.initiatorsListHeight + 10);
  EXPECT_EQ(page_.GetTotalSize().height, expanded.permissionsListTop + expanded.permissionsListHeight + 20);
  EXPECT_EQ(page_.header().title(), "page & alias");

  // The permission's link gives back its identifier as the server wrote it.
  page_.permissions_list().ShowLinksOf(0);
  ui::markup::MarkupContext context;
  ui::markup::MarkupDocument row(context);
  ASSERT_TRUE(row.SetMarkup(page_.permissions_list().GetRow(0)->record->GetItem(0)->markup));
  // The tag is "6000:" followed by the identifier, so it is matched by its beginning and then
  // compared whole.
  const ui::markup::Element* del = Find(row.root(), [](const ui::markup::Element& e) {
    return e.type_name() == "Hyperlink" && e.tag().rfind("6000:", 0) == 0;
  });
  ASSERT_NE(del, nullptr);
  EXPECT_EQ(del->tag(), "6000:id&<'>");
  EXPECT_NE(row.root()->FindName("name <&>"), nullptr);

  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(page_, controls_testing::ScreenshotPath("target_page_panels", "storage_pages")));
  // The toggle is an image that carries the panel's number as its tag: "1" for the devices, "2"
  // for the sessions.
  const ui::markup::Element* toggle = Find(page_.devices_panel().GetMarkupElement(), [](const ui::markup::Element& e) {
    return e.type_name() == "Image" && e.tag() == "1";
  });
  ASSERT_NE(toggle, nullptr);
  // The toggle's handler, as the markup runs it for a press on the image.
  ui::markup::EventArgs args;
  // Find returns a const element while the handler takes a mutable one, hence the cast.
  page_.devices_panel().context().InvokeNamed("OnDrawDevicePanel", const_cast<ui::markup::Element&>(*toggle), args);
  ASSERT_TRUE(page_.devices_collapsed());
  const TargetViewPageEx::Layout collapsed = page_.layout();
  // Collapsed, the next panel starts at the 56 where the list used to start; neither the list's
  // height nor the gap of 10 is counted.
  EXPECT_EQ(collapsed.initiatorsPanelTop, collapsed.devicesPanelTop + 56);
  EXPECT_FALSE(page_.devices_list().IsVisible());
  EXPECT_EQ(page_.devices_panel().GetMarkupText().find("Device Name"), std::string::npos) << "no captions";
  EXPECT_NE(page_.devices_panel().GetMarkupText().find("Source='res://#33937'"), std::string::npos);
}

// The devices' pictures in the page's list images: one number for each picture, kept over
// rebuilds, so devices of one kind share their kind's and a device with a picture of its own
// gets its own; a device without a picture shows none.
TEST_F(TargetPage, DevicesOfOneKindShareOnePictureNumberOverRebuilds) {
  // Each pass makes its own picture, so the two kinds must end up with two different numbers.
  for (const char* kind : {"pictured", "pictured2"}) {
    DeviceTypeIcons icons;
    icons.small = ui::testing::TestPicture(16, 16);  // a picture of its own for each kind
    GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo(kind, 0, kind, "1", icons, kind, false)), 11111);
  }
  target_->AddDevice(MakeDevice("one", "pictured"));
  target_->AddDevice(MakeDevice("two", "pictured"));
  target_->AddDevice(MakeDevice("other", "pictured2"));
  // Takes the default type, which SetUp registered without icons, so this row has to show number
  // 0.
  target_->AddDevice(MakeDevice("bare"));
  // Reads the rows afresh at each call, so the numbers before and after a rebuild can be compared.
  const auto numbers = [&] {
    std::vector<uint32_t> shown;
    for (int row = 0; row < page_.devices_list().GetRowCount(); ++row) {
      shown.push_back(page_.devices_list().GetRow(row)->record->GetItem(0)->icon);
    }
    return shown;
  };
  page_.SetItem(item_, {}, false);
  const std::vector<uint32_t> first = numbers();
  ASSERT_EQ(first.size(), 4u);
  EXPECT_NE(first[0], 0u);
  EXPECT_EQ(first[1], first[0]) << "one kind, one picture";
  EXPECT_NE(first[2], first[0]) << "another kind's picture";
  EXPECT_NE(first[2], 0u);
  EXPECT_EQ(first[3], 0u) << "a kind without a picture";
  // Rebuilt twice for the same item with force set. If pictures were added again on each rebuild,
  // the numbers would move on from those in first.
  page_.SetItem(item_, {}, true);
  page_.SetItem(item_, {}, true);
  EXPECT_EQ(numbers(), first) << "a rebuild adds no picture";
  // An empty image maps to 0, the same number the row without a picture shows.
  EXPECT_EQ(page_.GetIconIndex(ui::Image()), 0u);
}

TEST_F(TargetPage, TheArrowKeysMoveTheLinksAndARebuildKeepsTheFocusedRow) {
  for (const char* name : {"alpha", "beta"}) {
    target_->AddPermission(SharedPtr<Permission>(new Permission(
        std::string("id-") + name, kTarget, CHAPAuthenticationDescriptor(name, "secretsecret12", "", ""))));
  }
  target_->AddInitiator(SharedPtr<Initiator>(new Initiator("iqn.2026-12.local.lumivane:one")));
  page_.SetItem(item_, {}, false);
  TargetListItems& permissions = page_.permissions_list();
  ASSERT_EQ(permissions.GetRowCount(), 2);
  // A record of another type counts as showing no links, because the cast then gives null.
  const auto linksShown = [&](int row) {
    const auto* record = dynamic_cast<const TargetListRecord*>(permissions.GetRow(row)->record);
    return record != nullptr && record->links_shown();
  };
  ui::testing::Activate(permissions);
  // Selected and focused, so that the Down key starts from row 0 and lands on row 1.
  permissions.SelectRow(0);
  permissions.SetFocusedRow(0);
  EXPECT_TRUE(linksShown(0));
  ui::testing::PressKey(permissions, ui::testing::Key::kDown);
  EXPECT_EQ(permissions.GetSelectedRows(), std::vector<int>{1});
  // Links belong to one row at a time: they must leave the old row as well as appear on the new
  // one.
  EXPECT_FALSE(linksShown(0)) << "the links went with the row";
  EXPECT_TRUE(linksShown(1));

  // A rebuild (the sessions panel collapsed) keeps the focused list's row and clears the others.
  page_.initiators_list().SelectRow(0);
  ui::testing::Activate(host_);
  permissions.SetFocus();
  ui::ProcessPendingMessages();
  // Fatal, because the rebuild keeps the row only of the list that has the focus; without it the
  // checks below would mean nothing.
  ASSERT_TRUE(permissions.HasFocus());
  const ui::markup::Element* toggle = Find(page_.initiators_panel().GetMarkupElement(), [](const ui::markup::Element& e) {
    return e.type_name() == "Image" && e.tag() == "2";
  });
  ASSERT_NE(toggle, nullptr);
  ui::markup::EventArgs args;
  page_.initiators_panel().context().InvokeNamed("OnDrawInitiatorPanel", const_cast<ui::markup::Element&>(*toggle), args);
  EXPECT_TRUE(page_.initiators_collapsed());
  // Row 1 was chosen by the key before the rebuild, so an index reset to 0 would show here.
  EXPECT_EQ(permissions.GetSelectedRows(), std::vector<int>{1});
  EXPECT_TRUE(page_.initiators_list().GetSelectedRows().empty());
}

}  // namespace
