/*
 * Builds a small dialog from a template made in code, gives its controls different resize anchors,
 * and checks that they follow a size change made on the Qt widget underneath. The same dialog then
 * saves and restores its placement as a string and is offered strings that it must refuse.
 */
#include "platform/ui/resizable/resize_dialog.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "platform/ui/dialog/dialog_template.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/native.h"

namespace ui {
namespace {

constexpr int kGrid = 1001;
constexpr int kOk = 1;
constexpr int kLabel = 1002;

DialogTemplate ConfiguratorTemplate() {
  DialogTemplate dialog;
  dialog.id = 20107;
  dialog.caption = "Configurator";
  dialog.width = 200;
  dialog.height = 150;
  dialog.controls.push_back({"static", kGrid, "grid", {5, 5, 190, 110}, 0});
  dialog.controls.push_back({"static", kOk, "OK", {140, 125, 50, 14}, 0});
  dialog.controls.push_back({"static", kLabel, "label", {5, 125, 60, 14}, 0});
  return dialog;
}

class Configurator : public ResizeDialog {
 public:
  Configurator() : ResizeDialog(ConfiguratorTemplate(), nullptr) {}
  // Destroying the window here, while the object is still a Configurator, lets virtual calls made
  // during teardown reach this class.
  ~Configurator() override { Destroy(); }

 protected:
  bool OnInitDialog() override {
    const bool focus = ResizeDialog::OnInitDialog();
    SetResize(kGrid, kAnchorStretch);
    SetResize(kOk, kAnchorBottomRight);
    // The fractions belong to the left, top, right and bottom edges. When the dialog grows by 100
    // by 40, the left edge stays, the right edge moves 50, and top and bottom both move 40.
    SetResize(kLabel, {0, 1, 0.5, 1});
    return focus;
  }
};

TEST(ResizeDialogTest, ControlsFollowTheSizeChangeByTheirFractionsAndPlacementComesBack) {
  testing::TestApplication();
  Configurator dialog;
  ASSERT_TRUE(dialog.CreateModeless());
  const Rect grid = dialog.GetDlgItem(kGrid)->GetRect();
  const Rect ok = dialog.GetDlgItem(kOk)->GetRect();
  const Rect label = dialog.GetDlgItem(kLabel)->GetRect();
  const Size start = dialog.GetClientSize();
  // No control has this id, so there is nothing to anchor.
  EXPECT_FALSE(dialog.SetResize(4711, kAnchorStretch));

  native::WidgetOf(dialog)->resize(start.width + 100, start.height + 40);
  EXPECT_EQ(dialog.GetDlgItem(kGrid)->GetRect(), (Rect{grid.left, grid.top, grid.right + 100, grid.bottom + 40}));
  EXPECT_EQ(dialog.GetDlgItem(kOk)->GetRect(), (Rect{ok.left + 100, ok.top + 40, ok.right + 100, ok.bottom + 40}));
  EXPECT_EQ(dialog.GetDlgItem(kLabel)->GetRect(), (Rect{label.left, label.top + 40, label.right + 50, label.bottom + 40}));

  native::WidgetOf(dialog)->resize(start.width - 50, start.height - 50);
  EXPECT_EQ(dialog.GetClientSize(), start) << "the template's size is the smallest";

  const std::string placement = dialog.GetPlacement();
  native::WidgetOf(dialog)->resize(start.width + 300, start.height + 300);
  ASSERT_TRUE(dialog.SetPlacement(placement));
  EXPECT_EQ(dialog.GetPlacement(), placement);
  EXPECT_FALSE(dialog.SetPlacement("10,10,20,20,0")) << "smaller than the smallest size";
  // Four fields are too few, and the next line shows that text after the fifth is refused as well.
  EXPECT_FALSE(dialog.SetPlacement("10,10,900,700"));
  EXPECT_FALSE(dialog.SetPlacement("10,10,900,700,0,junk"));
}

}  // namespace
}  // namespace ui
