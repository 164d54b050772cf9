// The clustered storage page in a real window over a storage of two nodes: the name, the
// properties with the size in its largest whole unit and the serial id (markup characters and
// all) that "Copy to Clipboard" places exactly, and the two links that stay inactive while a node
// is not synchronised or the storage has no node, while the size row's "Extend..." stays.
#include <gtest/gtest.h>

#include <string>

#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/model/cluster.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/model/storage_descriptor.h"
#include "console/model/target.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/storage/clustered_storage_page.h"
#include "console/shell/console_images.h"
#include "console/shell/panes/pane_markup.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/desktop/clipboard.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/markup/escape.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using controls_testing::HostWindow;

// Holds the characters that XML markup reserves, both quotes included. Written into markup
// unescaped they would break it, and copied in their escaped form they would no longer equal this
// string.
constexpr const char* kSerial = "SN<1>&'x\"";

// Builds one node of the mirror. The address goes into both the connection and the target name,
// which keeps the nodes distinct, while the synchronisation status is what the tests vary. The
// size parameter counts megabytes: 2048 is what the page shows as "2 GB".
SharedPtr<StorageNodeDescriptor> Node(const std::string& address, const std::string& synch) {
  const SharedPtr<Connection> connection(new Connection(HostID("", address, "3261"), {}, "root", {}, false));
  const SharedPtr<Target> target(new Target());
  target->SetFields("iqn.2026-01:" + address, "mirror <one>", true, "ha1", "", "", "");
  SharedPtr<Device> device(new Device());
  device->SetParameter(GetDeviceParameterName(DeviceParameter::kDeviceName), "ha1");
  device->SetParameter(GetDeviceParameterName(DeviceParameter::kSerialId), kSerial);
  device->SetParameter("size", "2048");
  device->SetParameter("ha_synch_status", synch);
  return SharedPtr<StorageNodeDescriptor>(new StorageNodeDescriptor(connection, target, device));
}

SharedPtr<SnapinItem> StorageItem(const std::vector<std::string>& synch) {
  SharedPtr<StorageDescriptor> storage(new StorageDescriptor());
  for (size_t i = 0; i < synch.size(); ++i) storage->AddNode(Node("10.0.0." + std::to_string(i + 1), synch[i]));
  return GetSnapinsStorage().CreateClusterDeviceItem(SharedPtr<Cluster>(new Cluster("pair")), storage);
}

class ClusterPagesStorage : public ::testing::Test {
 protected:
  void SetUp() override {
    controls_testing::PrepareConsole();
    UseConsoleThemeIcons();
    page_.Localize();
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on a created
    // page.
    ASSERT_TRUE(page_.Create(&host_));
    page_.Move(ui::Rect::FromSize(0, 0, 900, 700));
    page_.Show(true);
    host_.Show(true);
  }

  // Declared before page_, whose parent window it is. Members are destroyed in reverse order, so
  // the page goes before its parent.
  HostWindow host_{900, 700};
  ClusteredStoragePage page_;
};

TEST_F(ClusterPagesStorage, SizesTakeTheirLargestWholeUnit) {
  struct Case {
    uint64_t bytes;
    const char* text;
  };
  // The unit is chosen before rounding: one byte less than 1 GB is still below the gigabyte limit,
  // so it stays in megabytes, and its 1023.999 then rounds to "1024 MB". 3 * 2^29 bytes is past
  // the limit and keeps its fraction as "1.5 GB". Zero takes the smallest unit in use, MB.
  const Case cases[] = {{uint64_t{1} << 30, "1 GB"}, {(uint64_t{1} << 30) - 1, "1024 MB"},
                        {uint64_t{1} << 40, "1 TB"}, {0, "0 MB"}, {3 * (uint64_t{1} << 29), "1.5 GB"}};
  for (const Case& c : cases) EXPECT_EQ(ClusteredStoragePage::SizeText(c.bytes), c.text) << c.bytes;
}

TEST_F(ClusterPagesStorage, ThePageShowsTheStorageAndCopiesExactlyItsSerialId) {
  page_.SetItem(StorageItem({"1", "1"}), {}, false);
  ui::ProcessPendingMessages();
  EXPECT_EQ(page_.GetPageTitle(), "General");
  // The search runs on the parsed elements, not on the markup string, so the angle brackets in the
  // name must have survived being written into markup.
  EXPECT_NE(controls_testing::WithText(page_.header().GetMarkupElement(), "mirror <one>"), nullptr);
  ui::markup::Element* root = page_.properties().GetMarkupElement();
  ASSERT_NE(root, nullptr);
  for (const char* text : {"Size", "2 GB", "Serial Id", kSerial, "Synchronization Status", "OK", "CACHE"}) {
    EXPECT_NE(controls_testing::WithText(root, text), nullptr) << text;
  }
  const std::string texts = pane_testing::TextsOf(page_.actions());
  EXPECT_NE(texts.find("Connect Storage on the Servers"), std::string::npos);
  // Each link's caption shows whole: as wide as the same caption laid out without a limit.
  for (const char* caption : {"Connect Storage on the Servers", "Extend Size of Storage..."}) {
    ui::markup::Element* link = pane_testing::FindText(page_.actions().GetMarkupElement(), "Hyperlink", caption);
    ASSERT_NE(link, nullptr) << caption;
    // The probe has to use the page's own font and size, or the widths would differ for reasons
    // other than a cut caption. The font name is escaped because it stands inside a quoted
    // attribute; the two captions hold no markup characters and go in as they are.
    MarkupStatic probe;
    ASSERT_TRUE(probe.Create(&host_, 1, ui::Rect::FromSize(0, 0, 600, 50)));
    probe.SetMarkupText("<TextBlock FontFamily='" + ui::markup::EscapeText(PaneFontName()) + "' FontSize='14'>" +
                        caption + "</TextBlock>");
    // The width is taken from the link's parent, to match the probe, whose caption stands directly
    // in a TextBlock.
    EXPECT_EQ(link->parent()->bounds().Width(),
              probe.MeasureContent(MarkupStatic::kUnlimited, MarkupStatic::kUnlimited).width)
        << caption;
  }

  // A known text goes in first, so a click that copies nothing leaves "before" and fails the
  // check, and a serial id left from an earlier run cannot pass it.
  ui::SetClipboardText("before");
  ui::markup::Element* copy = pane_testing::ByTag(root, "Hyperlink", "34119");
  ASSERT_NE(copy, nullptr);
  ui::testing::Click(page_.properties(), pane_testing::LinkCentreOf(*copy));
  EXPECT_EQ(ui::GetClipboardText(), kSerial);
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(host_, ui::testing::ScreenshotPath("storage_pages", "clustered_storage")));
}

TEST_F(ClusterPagesStorage, LinksWaitForEveryNodeButExtendInTheSizeRowStays) {
  struct Case {
    std::vector<std::string> synch;
    bool active;
  };
  // One node with another status, or with an empty one, is enough to take the links away. The case
  // without nodes needs its own row, because "every node is synchronised" holds trivially for an
  // empty list, yet the links must stay inactive.
  const Case cases[] = {{{"1", "1"}, true}, {{"1", "3"}, false}, {{"1", ""}, false}, {{}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.synch.size() << " nodes, active " << c.active);
    // The same page serves all the cases and the active one comes first, so the later cases also
    // show that links already present disappear again.
    page_.SetItem(StorageItem(c.synch), {}, false);
    ui::markup::Element* actions = page_.actions().GetMarkupElement();
    // An inactive link is no Hyperlink element with that tag any more, so its absence from the
    // tree is what is tested. Tag 34118 also occurs in the properties, which is why each control's
    // own tree is searched.
    EXPECT_EQ(pane_testing::ByTag(actions, "Hyperlink", "34114") != nullptr, c.active);
    EXPECT_EQ(pane_testing::ByTag(actions, "Hyperlink", "34118") != nullptr, c.active);
    // The description is the link's tool tip.
    const std::string& markup = page_.actions().GetMarkupText();
    // Searched in the markup string, since a tool tip is not among the texts laid out on the page.
    // It must be there exactly when the links are inactive.
    EXPECT_EQ(markup.find("All storage nodes must be synchronized") != std::string::npos, !c.active);
    EXPECT_NE(pane_testing::ByTag(page_.properties().GetMarkupElement(), "Hyperlink", "34118"), nullptr);
  }
  // Without an item the page is empty.
  page_.SetItem({}, {}, false);
  EXPECT_EQ(page_.header().GetMarkupText(), "");
  EXPECT_EQ(page_.properties().GetMarkupText(), "");
  EXPECT_EQ(pane_testing::ByTag(page_.actions().GetMarkupElement(), "Hyperlink", "34114"), nullptr);
}

}  // namespace
