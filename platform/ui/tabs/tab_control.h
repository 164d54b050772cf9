#pragma once

// The tab control: tabs with captions and icons over a page area; each tab shows one child
// page window. Tabs can be hidden without removing them, and the tabs' colours come from a
// colour set.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/controls/control.h"
#include "platform/ui/window/color.h"

namespace ui {

class ImageManager;
class TabWidget;

// Notification codes of the tab control (msg::kNotify with a NotifyHeader).
namespace tcn {
inline constexpr int kSelChange = -551;
inline constexpr int kSelChanging = -552;  // answer 1 to keep the current tab
}  // namespace tcn

// The colours of the tabs (the paint manager's colour set).
struct TabColorSet {
  Color normal_tab{240, 240, 240};
  Color selected_tab{255, 255, 255};
  Color text{0, 0, 0};
  Color selected_text{0, 0, 0};
  Color frame{160, 160, 160};
  // Behind the tabs, in the strip they sit on.
  Color strip{240, 240, 240};
  bool operator==(const TabColorSet&) const = default;
};

// Pixels around the page area and inside each tab, in the order left, top, right, bottom.
struct TabMargins {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const TabMargins&) const = default;
};

// The tabs' sizes (the paint manager's metrics): the page area's margins inside the control,
// the padding inside a tab, and a tab's whole height (0: what its text needs).
struct TabMetrics {
  TabMargins client;
  TabMargins button{10, 4, 10, 4};
  int button_height = 0;
  bool operator==(const TabMetrics&) const = default;
};

// Contract as Control. Pages are windows created with the tab control as their parent and then
// handed to InsertItem; the control shows the selected tab's page over its page area and
// keeps the others hidden. Tab indexes count the tabs in order, hidden ones included. Changing
// the tab (user or SetCurSel) sends tcn::kSelChanging, which the parent may refuse, then
// tcn::kSelChange. UI thread.
class TabControl : public Control {
 public:
  TabControl() = default;
  ~TabControl() override;

  // Inserts a tab at `index` (-1 or past the end: at the end) showing `page` (a child of this
  // control, or null for a tab without a page). Returns the tab's index.
  int InsertItem(int index, std::string_view caption, Window* page = nullptr, uint32_t icon = 0);
  bool DeleteItem(int index);
  void DeleteAllItems();
  int GetItemCount() const;
  std::string GetItemText(int index) const;
  bool SetItemText(int index, std::string_view caption);
  Window* GetItemPage(int index) const;
  bool SetItemVisible(int index, bool visible);
  bool IsItemVisible(int index) const;

  // The selected tab, -1 when none. SetCurSel answers false for a bad or hidden tab, or when
  // the parent refused the change.
  int GetCurSel() const;
  bool SetCurSel(int index);

  // The look may be given before Create; the window wears it once it exists.
  void SetColorSet(const TabColorSet& colors);
  const TabColorSet& color_set() const { return colors_; }
  void SetMetrics(const TabMetrics& metrics);
  const TabMetrics& metrics() const { return metrics_; }
  // Whether the strip of tabs is shown (on by default); without it the page area takes the
  // whole control and only the selected tab's page shows.
  void ShowTabStrip(bool show);
  bool IsTabStripShown() const;
  void SetImageManager(const ImageManager* images) { images_ = images; }

  // The area pages are shown in, in the control's client pixels.
  Rect GetPageRect() const;
  // A tab's rectangle in the control's client pixels (empty for a hidden or bad tab).
  Rect GetItemRect(int index) const;

 protected:
  QWidget* CreateWidget(QWidget* parent, std::string_view text, uint32_t style) override;
  const char* WindowClass() const override { return "SysTabControl32"; }

 private:
  friend class TabWidget;
  // The one road of every change of tab (see the class comment).
  bool ChangeTab(int index);
  // Applies the colour set and the metrics to the widget (once it exists).
  void ApplyLook();
  void ApplyLookTo(TabWidget& tabs);
  bool look_given_ = false;
  TabColorSet colors_;
  TabMetrics metrics_;
  const ImageManager* images_ = nullptr;
  std::vector<Window*> pages_;
  bool changing_ = false;
};

}  // namespace ui
