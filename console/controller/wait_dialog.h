#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/ui/dialog/dialog.h"

// The wait dialog that WaitDialogThread runs on a thread of its own (template 170 and the ids its
// runner hands over): the busy animation, a bold text line, a title, and an optional Cancel
// button. Cancel (or Esc) shows "Please wait...", disables the button and tells the parent
// (kCancelNotification); the dialog stays open until its runner ends it. Enter ends it. Another
// thread or program may replace the text with a copy-data message of kind kTextDataKind holding
// exactly kTextDataBytes (a zero-ended UTF-16 text of at most 520 characters); any other copy-data
// is ignored. End may be called from any thread, also before the window exists: the dialog then
// ends as soon as it opens.
class WaitDialog : public ui::Dialog {
 public:
  static constexpr uintptr_t kTextDataKind = 2993;
  static constexpr uint32_t kTextDataBytes = 1040;
  static constexpr uint32_t kCancelNotification = ui::msg::kUser + 101;

  struct Layout {
    int templateId;
    int textId;
    int pictureId;
    unsigned animationId;
    int cancelLabelId;
    int cancelButtonId;
  };

  // `textLock` (the runner's) guards the text received by copy-data; it outlives the dialog.
  WaitDialog(const Layout& layout, std::string title, std::string text, bool allowCancel,
             ui::Window* parent, std::mutex* textLock);
  ~WaitDialog() override;

  // Ends the dialog with `result` (any thread).
  void End(int result);
  // The text shown now.
  std::string GetWaitText() const;

  static constexpr int kMainTextId = 1075;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, ui::Window* control) override;
  void OnCancel() override;
  bool OnCopyData(ui::WindowHandle sender, const ui::CopyData& data) override;

 private:
  void ShowText();

  Layout layout_;
  std::string title_;
  std::string text_;  // guarded by *textLock_
  bool allowCancel_;
  std::mutex* textLock_;
  mutable std::mutex stateLock_;  // guards the two below
  int state_ = 0;                 // 1 once End was asked for
  int endResult_ = 0;
};
