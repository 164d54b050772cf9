// The mirrored device's row in the main window's tree over a live two-node mirror: its context
// menu offers every command the mirror plug-in binds (synchronisation, Add Replica, and the
// device's managers), and a right click that chooses a manager opens that manager's window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/dialogs/replication/replication_interfaces_dialog.h"
#include "console/dialogs/replication/replication_manager_dialog.h"
#include "console/dialogs/snapshots/snapshot_manager_dialog.h"
#include "console/pages/storage/tests/e2e/mirror_cluster_window.h"

namespace {

// The helpers read the menu directly, without showing it, so that the test learns the id behind a
// caption and can then answer a real right click with it.
class MirroredDeviceMenuOnMirror : public MirrorClusterWindow {
 protected:
  // The entries of the selected item's menu, by caption.
  std::vector<std::pair<std::string, int>> Entries() {
    ui::Menu menu;
    std::vector<std::pair<std::string, int>> entries;
    // The null check stands first because the later operands use the selection. No selection, a
    // refused fill and a menu without a popup give the same empty list, which the test reports as
    // missing captions.
    if (Selected().Get() == nullptr || !Selected()->FillContextMenu(menu, 0) || menu.GetSubMenu(0) == nullptr) {
      return entries;
    }
    const ui::Menu& popup = *menu.GetSubMenu(0);
    for (int i = 0; i < popup.GetItemCount(); ++i) {
      if (!popup.IsSeparator(i)) entries.emplace_back(popup.GetCaption(i), popup.GetItemId(i));
    }
    return entries;
  }
  // Returns the id of the first entry with this exact caption; 0 stands for absent, so a command
  // bound to id 0 would read as missing.
  static int IdOf(const std::vector<std::pair<std::string, int>>& entries, const std::string& caption) {
    for (const auto& [text, id] : entries) {
      if (text == caption) return id;
    }
    return 0;
  }
};

TEST_F(MirroredDeviceMenuOnMirror, TheMenuOffersEveryBoundCommandAndEachManagerOpensItsWindow) {
  Select(MirrorNodes::kDeviceName, SnapinItem::kDevice);
  ASSERT_NE(Selected().Get(), nullptr);
  ASSERT_EQ(Selected()->GetKind(), SnapinItem::kDevice);
  const std::vector<std::pair<std::string, int>> entries = Entries();
  std::vector<std::string> captions;
  for (const auto& entry : entries) captions.push_back(entry.first);
  for (const char* offered : {"Synchronize", "Add Replica", "Replication Manager", "Snapshot Manager",
                              "Interface Manager", "Connect to Local Host"}) {
    EXPECT_NE(IdOf(entries, offered), 0) << offered << " in " << ::testing::PrintToString(captions);
  }

  const struct {
    const char* caption;
    bool (*opened)(ui::Dialog&);
  } managers[] = {
      {"Replication Manager", [](ui::Dialog& d) { return dynamic_cast<ReplicationManagerDialog*>(&d) != nullptr; }},
      {"Snapshot Manager", [](ui::Dialog& d) { return dynamic_cast<SnapShotManagerDialog*>(&d) != nullptr; }},
      {"Interface Manager", [](ui::Dialog& d) { return dynamic_cast<ReplicationInterfacesDialog*>(&d) != nullptr; }},
  };
  for (const auto& manager : managers) {
    const int id = IdOf(entries, manager.caption);
    // The loop above has already failed for a missing caption; going on would queue an answer for
    // a menu entry that does not exist.
    if (id == 0) continue;
    bool opened = false;
    std::string other;
    // The answer is queued before the click, since the dialog comes up during the click and the
    // results are read right after it. It captures this iteration's locals by reference, so it has
    // to run before the iteration ends.
    script_.AnswerDialog([&](ui::Dialog& dialog) {
      opened = manager.opened(dialog);
      if (!opened) other = dialog.GetText();
      if (opened && std::string(manager.caption) == "Snapshot Manager") {
        EXPECT_TRUE(ui::testing::SaveScreenshot(dialog, ui::testing::ScreenshotPath("plugins", "mirrored_device_snapshot_manager")));
      }
      dialog.EndDialog(ui::id::kCancel);
    });
    script_.AnswerMenu(id);
    const size_t menus = script_.menus_shown().size();
    ui::testing::Click(Tree().tree_control(), RowCentre(MirrorNodes::kDeviceName, SnapinItem::kDevice),
                       ui::testing::MouseButton::kRight);
    EXPECT_EQ(script_.menus_shown().size(), menus + 1) << manager.caption;
    EXPECT_TRUE(opened) << manager.caption << " opened " << (other.empty() ? "nothing" : other);
  }
  // An answer left over would mean that a menu or a dialog expected by an iteration did not come
  // up.
  EXPECT_EQ(script_.unanswered(), 0);
}

}  // namespace
