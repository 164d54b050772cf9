// The archive views on test tree items: which archives the kind mask lets in, increments as
// sub-rows under their base image, the selection kept across a rebuild or else the first row,
// the properties following the list in their frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/backup/console/views/archives_view_page.h"
#include "console/backup/model/base_image_info.h"
#include "console/backup/model/increment_image.h"
#include "console/backup/model/tests/record_fixtures.h"
#include "console/controller/snapin_item.h"
#include "console/services/localization/localization_manager.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"

namespace {

using namespace backup_fixtures;

// A tree item of a machine or an archive with the children a list asks for.
class TestItem : public SnapinItem {
 public:
  TestItem(int kind, const SharedPtr<Archive>& archive) : SnapinItem(kind, {}, {}, {}) {
    SetArchive(archive);
  }
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override {
    if (mode == 2) children.insert(children.end(), children_.begin(), children_.end());
    return static_cast<int>(children.size());
  }
  std::vector<SharedPtr<SnapinItem>> children_;
};

SharedPtr<SnapinItem> Item(const SharedPtr<Archive>& archive) {
  return SharedPtr<SnapinItem>(new TestItem(SnapinItem::kArchive, archive));
}

// Two base images of one machine, the first with increments 1 and 2.
struct Archives {
  SharedPtr<Archive> monday;
  SharedPtr<Archive> friday;
  SharedPtr<Archive> first;
  SharedPtr<Archive> second;

  Archives() {
    const ArchiveMachineRecord machine = RecordOf<ArchiveMachineRecord>(backup_fixtures::Machine("web", "guid-web"));
    auto* mondayBase = new BaseImageInfo(RecordOf<_BASEIMAGEINFO>(BaseImage("web-monday", "web@HV1")), machine);
    monday = SharedPtr<Archive>(mondayBase);
    friday = SharedPtr<Archive>(new BaseImageInfo(
        RecordOf<_BASEIMAGEINFO>(BaseImage("web-friday", "web@HV1", "VHD", "C:\\pool\\friday.vhd")),
        machine));
    first = SharedPtr<Archive>(new IncrementImage(RecordOf<_INCREMENTINFO>(Increment("web-inc1", 1)), *mondayBase));
    second = SharedPtr<Archive>(new IncrementImage(RecordOf<_INCREMENTINFO>(Increment("web-inc2", 2)), *mondayBase));
    mondayBase->AddIncrement(first);
    mondayBase->AddIncrement(second);
  }

  // A fresh machine item over the same archives, as the tree makes anew on each refresh.
  SharedPtr<SnapinItem> MachineItem(bool withFriday = true) const {
    auto* machineItem = new TestItem(SnapinItem::kMachine, SharedPtr<Archive>());
    const SharedPtr<SnapinItem> mondayItem = Item(monday);
    static_cast<TestItem*>(mondayItem.Get())->children_ = {Item(first), Item(second)};
    machineItem->children_ = {mondayItem};
    if (withFriday) machineItem->children_.push_back(Item(friday));
    return SharedPtr<SnapinItem>(machineItem);
  }
};

std::vector<std::string> RowNames(const ArchivesListCtrl& list) {
  std::vector<std::string> names;
  for (int row = 0; row < list.GetItemCount(); ++row) names.push_back(list.GetItemText(row, 0));
  return names;
}

class RecordingController : public IConsoleControlsViewController {
 public:
  void OnControlEvent(int code, const SharedPtr<SnapinItem>& item) override {
    events.push_back({code, item});
  }
  std::vector<std::pair<int, SharedPtr<SnapinItem>>> events;
};

class ArchiveViews : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    UseEnglish();
  }
  void SetUp() override {
    ASSERT_TRUE(host_.Create(nullptr, 0, "ArchivesHost", "", ui::Rect::FromSize(0, 0, 760, 420),
                             ui::style::kPopup | ui::style::kVisible));
  }
  void TearDown() override { host_.Destroy(); }

  ui::Window host_;
  Archives archives_;
};

TEST_F(ArchiveViews, TheKindMaskLetsInItsKindsAndIncrementsFollowTheirBaseImageIndented) {
  ArchivesListCtrl list;
  ASSERT_TRUE(list.Create(&host_, 7, ui::Rect::FromSize(0, 0, 700, 300)));
  const std::string indent = ArchivesListCtrl::kSubRowIndent;
  struct Row {
    uint32_t mask;
    std::vector<std::string> names;
  };
  const Row rows[] = {
      {ArchivesListCtrl::kAllKinds, {"web-monday", indent + "web-inc1", indent + "web-inc2", "web-friday"}},
      {ArchivesListCtrl::kBaseImages, {"web-monday", "web-friday"}},
      // Without their base image the increments stand as rows of their own.
      {ArchivesListCtrl::kIncrements, {"web-inc1", "web-inc2"}},
      {0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mask);
    list.ShowArchives(archives_.MachineItem(), true, false, row.mask);
    EXPECT_EQ(RowNames(list), row.names);
  }
  list.ShowArchives(archives_.MachineItem(), true, true, ArchivesListCtrl::kAllKinds);
  EXPECT_EQ(list.GetColumnCount(), 5);
  EXPECT_EQ(list.GetItemText(0, 1), "Base image");
  EXPECT_EQ(list.GetItemText(2, 1), "Increment 2");
  EXPECT_EQ(list.GetItemText(0, 2), "4.0 KB");
  EXPECT_EQ(list.GetItemText(0, 3), "2026-12-01 10:00");
  // Without clearing, rows add up; with clearing an empty source leaves the list empty.
  list.ShowArchives(archives_.MachineItem(false), false, false, ArchivesListCtrl::kBaseImages);
  EXPECT_EQ(list.GetItemCount(), 5);
  list.ShowArchives(SharedPtr<SnapinItem>(), true, false, ArchivesListCtrl::kAllKinds);
  EXPECT_EQ(list.GetItemCount(), 0);
  EXPECT_EQ(list.GetSelectedArchive().Get(), nullptr);
}

TEST_F(ArchiveViews, ASelectionIsKeptAcrossARebuildElseTheFirstRowAndTheControllerHearsOfIt) {
  ArchivesListCtrl list;
  ASSERT_TRUE(list.Create(&host_, 7, ui::Rect::FromSize(0, 0, 700, 300)));
  RecordingController controller;
  list.SetController(&controller);
  list.ShowArchives(archives_.MachineItem(), true, true, ArchivesListCtrl::kAllKinds);
  EXPECT_TRUE(controller.events.empty()) << "filling the list selects nothing";
  // The user clicks the second increment.
  list.ClickRow(2);
  ASSERT_NE(list.GetSelectedArchive().Get(), nullptr);
  EXPECT_EQ(list.GetSelectedArchive()->GetArchive().Get(), archives_.second.Get());
  ASSERT_FALSE(controller.events.empty());
  EXPECT_EQ(controller.events.back().first, IConsoleControlsViewController::kSelectionChanged);
  EXPECT_EQ(controller.events.back().second->GetArchive().Get(), archives_.second.Get());
  // The tree is rebuilt with new items for the same archives: the same archive is selected.
  list.RememberSelection();
  list.ShowArchives(archives_.MachineItem(), true, false, ArchivesListCtrl::kAllKinds);
  list.SelectArchive();
  EXPECT_EQ(list.GetNextSelectedItem(-1), 2);
  EXPECT_EQ(list.GetSelectedCount(), 1);
  // An item of the friday image, handed in, is found by its archive.
  list.SelectArchive(Item(archives_.friday));
  EXPECT_EQ(list.GetNextSelectedItem(-1), 3);
  EXPECT_EQ(list.GetSelectedCount(), 1);
  // An archive the list no longer shows: the first row.
  list.RememberSelection();
  list.ShowArchives(archives_.MachineItem(false), true, false, ArchivesListCtrl::kAllKinds);
  list.SelectArchive();
  EXPECT_EQ(list.GetNextSelectedItem(-1), 0);
  EXPECT_EQ(controller.events.back().second->GetArchive().Get(), archives_.monday.Get());
  // No rows: nothing to select, no crash.
  list.ShowArchives(SharedPtr<SnapinItem>(), true, false, ArchivesListCtrl::kAllKinds);
  list.SelectArchive();
  EXPECT_EQ(list.GetSelectedCount(), 0);
}

TEST_F(ArchiveViews, TheFrameShowsTheSelectedArchivesPropertiesAndRelocalises) {
  ArchivesViewPage page;
  ASSERT_TRUE(page.Create(&host_));
  page.Move(ui::Rect::FromSize(0, 0, 760, 420));
  ArchivesListCtrl& list = *page.GetArchivesList();
  ArchivePropertiesViewCtrl& properties = *page.GetPropertiesCtrl();
  EXPECT_EQ(properties.GetItemCount(), 0) << "no archive yet";
  list.ShowArchives(archives_.MachineItem(), true, true, ArchivesListCtrl::kAllKinds);
  list.SelectFirstRow();
  ASSERT_EQ(properties.GetShownItem()->GetArchive().Get(), archives_.monday.Get());
  const auto value = [&](const std::string& caption) {
    for (int row = 0; row < properties.GetItemCount(); ++row) {
      if (properties.GetItemText(row, 0) == caption) return properties.GetItemText(row, 1);
    }
    return std::string("(no such row)");
  };
  EXPECT_EQ(value("Name"), "web-monday");
  EXPECT_EQ(value("Path"), "C:\\pool\\base.vhd");
  EXPECT_EQ(value("Machine address"), "10.0.0.9");
  EXPECT_EQ(value("Memory"), "2.0 GB");
  EXPECT_EQ(value("Comment"), "nightly");
  list.ClickRow(1);
  EXPECT_EQ(value("Kind"), "Increment 1");
  // Captions changed behind the page's back come back in the current language.
  list.SetColumnText(0, "x");
  properties.SetColumnText(0, "y");
  page.Localize();
  EXPECT_EQ(list.GetColumnText(0), "Name");
  EXPECT_EQ(properties.GetColumnText(0), "Property");
  ui::testing::SaveScreenshot(host_, ui::testing::ScreenshotPath("dialogs", "archives_view"));
}

}  // namespace
