#pragma once

// A command bar of a frame window: buttons (icon, caption or both), labels, combo boxes,
// pop-up buttons that show a menu and return the chosen command, and separators. Controls are
// found by their command id.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/menu/menu.h"
#include "platform/ui/window/window.h"

namespace ui {

class FrameWindow;
class ImageManager;
namespace native {
class BarTips;
}

enum class ButtonStyle { kIcon, kCaption, kIconAndCaption };

// The kit's bar flags, as programs pass them: where a bar sits and how it is laid out.
namespace bar_flag {
inline constexpr uint32_t kAlignTop = 0x1;
// The bar has a row of the frame's top area to itself, the whole width of the frame.
inline constexpr uint32_t kStretched = 0x40;
}  // namespace bar_flag

// A child window of a frame (FrameWindow::AddToolBar makes it and owns it). A click on a
// button sends the frame msg::kCommand (id, code 0); a combo box's new choice sends msg::kCommand
// (id, cmd::kComboSelChange); a pop-up button shows its menu and sends the chosen command.
// The enabled and checked states come from the frame's update handlers
// (FrameWindow::UpdateCommandBars). UI thread. Every setter answers false for an unknown id.
class ToolBar : public Window {
 public:
  ToolBar();
  ~ToolBar() override;

  // A bar in the frame's top area, without a move handle: it stays where the frame puts it.
  bool Create(FrameWindow* frame, int id, std::string_view caption);
  // A bar as a child of any window (a dialog) at `rect`: its clicks send that window
  // msg::kCommand (id, 0) and its icons come from `images` (kept by the caller; null: none).
  bool CreateIn(Window* parent, int id, const Rect& rect, const ImageManager* images);
  // The frame the bar belongs to; null before Create and for a bar made by CreateIn.
  FrameWindow* frame() const { return frame_; }

  // Each returns the new control's index.
  int AddButton(int command_id, std::string_view caption, uint32_t icon = 0, ButtonStyle style = ButtonStyle::kIcon);
  int AddPopup(int command_id, std::string_view caption, const Menu& menu, uint32_t icon = 0,
               ButtonStyle style = ButtonStyle::kCaption);
  // A label, with the bar's icon `icon` (0: none) before its text.
  int AddLabel(std::string_view text, uint32_t icon = 0);
  int AddComboBox(int command_id, int width);
  // A separator of the style's width, or of `width` pixels.
  int AddSeparator(int width = 0);
  // Removes every control.
  void RemoveAll();
  // The width in pixels of the separator at `index` as laid out; -1 for no separator.
  int GetSeparatorWidth(int index) const;
  // Whether the control at `index` is a separator.
  bool IsSeparator(int index) const;
  // The caption of the control at `index` (empty past the end).
  std::string GetCaptionAt(int index) const;

  int GetControlCount() const { return static_cast<int>(controls_.size()); }
  // The command id at an index (0 for labels and separators, -1 past the end).
  int GetControlId(int index) const;
  // Where the control of `command_id` shows, in the bar's client pixels; empty for an unknown id
  // or a control not shown.
  Rect GetControlRect(int command_id) const;
  // Gives a button a width of its own whatever its caption (its caption centred); false for an
  // unknown id or a control that is no button.
  bool SetButtonWidth(int command_id, int width);
  // The index of the first control with the id, -1 when none.
  int FindControl(int command_id) const;

  std::string GetCaption(int command_id) const;
  bool SetCaption(int command_id, std::string_view caption);
  bool SetTooltip(int command_id, std::string_view tooltip);
  std::string GetTooltip(int command_id) const;
  // Where the markup tip of a button shows now, in screen pixels; empty while none shows. A
  // frame's bar shows its buttons' tips as markup when the frame's tooltip style is
  // FrameWindow::kMarkupTooltips: the tip window is as large as its markup measures.
  Rect GetShownTooltipRect() const;
  bool SetIcon(int command_id, uint32_t icon);
  uint32_t GetIcon(int command_id) const;
  bool SetStyle(int command_id, ButtonStyle style);
  // The style of the control at `index` (kIcon past the end).
  ButtonStyle GetStyleAt(int index) const;
  // Whether the control at `index` is a plain button (not a pop-up, label, combo or separator).
  bool IsButtonAt(int index) const;
  // Captions below the icons for every button of the bar, over the buttons' own styles.
  void SetTextBelowIcons(bool below);
  bool IsTextBelowIcons() const { return text_below_icons_; }
  // Adds bar_flag values to the bar's flags (none at first); a flag once added stays. A frame's
  // bars sit in its top area already; kStretched moves the bars beside this one of a frame to
  // rows of their own, and a bar the frame adds later starts a new row.
  void AddFlags(uint32_t flags);
  uint32_t GetFlags() const { return flags_; }
  // The side of the bar's icons in pixels (16 by default).
  void SetIconSize(int pixels);
  int GetIconSize() const;
  // The control at `index`, addressed by position (a button whose id changes keeps its place).
  bool SetCaptionAt(int index, std::string_view caption);
  bool SetTooltipAt(int index, std::string_view tooltip);
  std::string GetTooltipAt(int index) const;
  bool SetIconAt(int index, uint32_t icon);
  uint32_t GetIconAt(int index) const;
  bool SetControlVisibleAt(int index, bool visible);
  bool IsControlVisibleAt(int index) const;
  bool IsControlEnabledAt(int index) const;
  // Whether at least one control of the bar is visible.
  bool HasVisibleControl() const;
  // Gives the control at `index` another command id (a button that changes its face).
  bool SetControlId(int index, int command_id);
  bool SetControlVisible(int command_id, bool visible);
  bool IsControlVisible(int command_id) const;
  bool IsControlEnabled(int command_id) const;
  bool IsControlChecked(int command_id) const;
  // Applies an update to the control it names by index, else to the first control of its id.
  bool ApplyUpdate(const CommandUpdate& update);

  // Combo boxes.
  bool ComboAddString(int command_id, std::string_view text);
  bool ComboResetContent(int command_id);
  // 0 for an unknown id.
  int ComboGetCount(int command_id) const;
  // Empty for an unknown id or index.
  std::string ComboGetText(int command_id, int index) const;
  int ComboGetCurSel(int command_id) const;
  bool ComboSetCurSel(int command_id, int index);
  // Sizes the combo box to `factor` times its chosen entry's text in the box's font and its
  // drop-down list to `factor` times the widest entry's, neither below `minimum` pixels (so a
  // longer translation widens them); false for an unknown id.
  bool ComboFitToEntries(int command_id, double factor, int minimum);
  // The combo box's width in pixels (0 for an unknown id).
  int ComboGetWidth(int command_id) const;

  // Shows the pop-up button's menu below it and returns the chosen command (0 when dismissed
  // or for an unknown id); the frame gets the command too.
  int TrackPopup(int command_id);
  // The menu of a pop-up button, null for other ids.
  Menu* GetPopupMenu(int command_id);

 private:
  enum class Kind : int;
  struct Item;
  // A new control at the end.
  Item& AddItem(Kind kind, int command_id, std::string_view caption, uint32_t icon, ButtonStyle style);
  Item* Find(int command_id);
  const Item* Find(int command_id) const;
  Item* At(int index);
  const Item* At(int index) const;
  void ApplyFace(Item& item);
  void SendCommand(int command_id, int code);
  // Breaks the frame's top area before this bar and before the bar the frame added after it.
  void TakeWholeRow();
  FrameWindow* frame_ = nullptr;
  // The markup tips of a frame's bar; owned by the bar's widget.
  native::BarTips* tips_ = nullptr;
  Window* owner_ = nullptr;                 // the window a bar made by CreateIn reports to
  const ImageManager* images_ = nullptr;    // the icons of a bar made by CreateIn
  std::vector<std::unique_ptr<Item>> controls_;
  bool text_below_icons_ = false;
  uint32_t flags_ = 0;
};

}  // namespace ui
