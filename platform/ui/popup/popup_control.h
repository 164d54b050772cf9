#pragma once

// The pop-up window of notifications and splash screens: items in a small frameless window at
// a screen corner that appears, stays for its display time and hides again.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/ui/popup/popup_item.h"
#include "platform/ui/window/window.h"

namespace ui {

enum class PopupState { kClosed, kShowing, kShown, kHiding };

// How the pop-up appears and hides (the toolkit's numbering).
enum class PopupAnimation { kNone = 0, kFade = 1, kSlide = 2, kUnfold = 3 };

// Codes of the notification the pop-up sends its owner (message PopupNotifyMessage(), code in
// wparam): an item click (lparam: the item's id), a state change (lparam: the PopupState), a
// move by the user (lparam: the new corner, x | y << 16).
namespace popup_notify {
inline constexpr uintptr_t kItemClick = 1;
inline constexpr uintptr_t kStateChanged = 2;
inline constexpr uintptr_t kPositionChanged = 3;
}  // namespace popup_notify
uint32_t PopupNotifyMessage();

// A pop-up. Configure it, then Show (modeless) or ShowModal. It appears over the animation
// delay, stays fully shown for the display time (0: until closed), then hides over the
// animation delay and closes; the pointer over it keeps it shown. Close is a request that acts
// only while the pop-up is fully shown. msg::kClose (posted from any thread) closes it at once.
// Timing runs on the window's timers, so it follows the os clock. With auto-delete the object
// deletes itself when its window has closed. UI thread. Not copyable.
class PopupControl : public Window {
 public:
  // Timer ids of the pop-up's own timing; owners' timers on it use other ids.
  static constexpr uintptr_t kAnimationTimer = 0x7F01;
  static constexpr uintptr_t kDisplayTimer = 0x7F02;
  static constexpr uint32_t kAnimationStepMs = 20;

  PopupControl();
  ~PopupControl() override;

  void SetPopupSize(Size size);
  // The size set, no larger than the work area of the screen the pop-up stands on: the size its
  // window takes (what does not fit is cut off).
  Size GetPopupSize() const;
  // The bottom-right point the pop-up stands on; by default the bottom-right corner of the
  // screen's work area.
  void SetCorner(Point corner);
  Point GetCorner() const;
  // 255 is opaque.
  void SetTransparency(int alpha);
  void SetAnimation(PopupAnimation animation);
  void SetAnimationDelay(uint32_t ms);
  void SetShowDelay(uint32_t ms);
  void SetAutoDelete(bool auto_delete);
  void AllowMove(bool allow);
  // A picture that fills the pop-up; the pop-up takes its size.
  bool SetBackgroundImage(std::span<const uint8_t> image);
  void SetBorderColor(Color color);

  int AddItem(const PopupItem& item);
  void RemoveAllItems();
  int ItemCount() const;
  const PopupItem& GetItem(int index) const;
  bool AddImage(int image_id, std::span<const uint8_t> image);
  // Gives an item the size its content needs: its width is kept when not 0 (the text wraps
  // in it), the height follows the content.
  void FitItemToContent(int index);

  // Starts showing (its window gets msg::kCreate first); false when it is already open.
  bool Show(Window* owner);
  // Shows and runs until the pop-up has closed.
  void ShowModal(Window* owner);
  // The close request (see the class comment).
  void Close();
  PopupState state() const;

  // A click on an item as the user would make it (for tests and scripts).
  void ClickItem(int index);

 protected:
  // The default tells the owner (popup_notify::kItemClick).
  virtual void OnItemClick(int item_id);
  virtual void OnStateChanged(PopupState state);
  void OnTimer(uintptr_t timer_id) override;
  void OnClose() override;
  void OnFinalMessage() override;

 private:
  friend class PopupWidget;
  struct State;
  void SetState(PopupState state);
  void StartHiding();
  void Finish();
  void ApplyFrame(double visible);
  std::unique_ptr<State> state_;
};

}  // namespace ui
