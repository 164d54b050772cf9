#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "console/controller/wait_process_controller.h"
#include "platform/ui/dialog/dialog.h"

// The plug-ins' wait (template 335): one read-only centred text, shown modally by BeginWait and
// closed by the EndWait that brings the nesting count back to 0. Enter and Esc keep the dialog
// defaults and end the modal run at once while the plug-in's work goes on. An EndWait that comes
// before the window exists still ends the wait as soon as it opens. UI thread, except EndWait
// and GetWaitResult.
class WaitDialogShort : public ui::Dialog, public IWaitProcessController {
 public:
  static constexpr int kTemplateId = 335;
  static constexpr int kTextId = 1236;

  explicit WaitDialogShort(ui::Window* parent = nullptr);
  ~WaitDialogShort() override;

  // Creates the dialog modeless.
  bool Create(ui::Window* parent);

  void EndWait(bool result, const std::string& text) override;
  int BeginWait(const std::string& text) override;
  void SetWaitText(const std::string& text) override;
  bool GetWaitResult(bool& result, std::string& text) override;

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;

 private:
  std::mutex lock_;
  int nesting_ = 0;
  std::string text_;
  bool result_ = false;
  std::string resultText_;
  std::atomic<ui::WindowHandle> window_{0};
};
