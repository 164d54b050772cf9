#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "console/controller/task_manager.h"
#include "platform/ui/dialog/dialog.h"

class MarkupStatic;
class PictureEx;

// The console's modal progress dialog (template 420) for work that runs on someone else's
// thread: a bar (mode 0) or the busy animation (mode 1) under a line of markup text, driven
// only by the messages of TaskProgressDialog. While it opens it lets the task manager's current
// session begin. Enter and Esc do not close it; Esc asks that session to stop, which ends the
// tasks that watch for it (a poll that waits for a server's operation) and so the dialog.
// UI thread, except SetText and GetWindowHandle.
class CommonProgressWatcher : public ui::Dialog, public TaskProgressDialog {
 public:
  static constexpr int kTemplateId = 420;
  static constexpr int kProgressId = 1069;
  static constexpr int kTextId = 1075;
  static constexpr int kPictureId = 2006;
  static constexpr int kModeBar = 0;
  static constexpr int kModeAnimation = 1;

  CommonProgressWatcher(int mode, ui::Window* parent, std::string text);
  ~CommonProgressWatcher() override;

  int DoModal() override { return ui::Dialog::DoModal(); }
  // The text ("~" breaks a line) is markup-escaped when it is shown.
  void SetText(const std::string& text) override;
  using ui::Dialog::SetText;
  ui::WindowHandle GetWindowHandle() const override { return window_.load(); }
  // The markup of the text now shown.
  std::string GetMarkup() const;

 protected:
  bool OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;
  void OnClose() override;

 private:
  void RenderText();

  int mode_;
  mutable std::mutex textLock_;
  std::string text_;
  std::atomic<ui::WindowHandle> window_{0};
};

// Makes every task manager session show a CommonProgressWatcher (start-up calls it).
void InstallCommonProgressWatcher();

// Registers template 420. Any thread.
void RegisterProgressWatcherTemplate();
