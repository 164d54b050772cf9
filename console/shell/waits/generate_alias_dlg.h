#pragma once

#include <functional>
#include <string>

#include "console/controller/wait_dialogs/wait_dlg.h"

// Finds a free name "<base>1" to "<base>254" behind a wait dialog (template 170; text and
// sub-text both break lines at "~"): its worker asks the name check for each candidate in turn
// and takes the first not in use. It fails (empty alias) when the check itself failed, and also
// when every candidate is in use, so no name in use is ever handed out as free.
//
// Shown on the UI thread; the check runs on the worker; the outcome is read after DoModal.
class GenerateAliasDlg : public CWaitDlg {
 public:
  static constexpr int kLastCandidate = 254;
  // Answers whether `name` is in use and sets `checkFailed` when it could not tell; binds the
  // caller's name-check context.
  using NameCheck = std::function<bool(const std::string& name, bool* checkFailed)>;

  GenerateAliasDlg(NameCheck check, std::string baseName, std::string text, std::string subText,
                   ui::Window* parent);
  ~GenerateAliasDlg() override;

  // Also when the check raised (the worker's failing result): the alias is then empty too.
  bool HasFailed() const override { return failed_ || CWaitDlg::HasFailed(); }
  const std::string& GetAlias() const { return alias_; }

 protected:
  int DoWork() override;
  void OnTick() override {}
  void OnCloseRequest() override {}

 private:
  // No alias: the dialog reports failure.
  int Fail();

  NameCheck check_;
  std::string baseName_;
  std::string alias_;  // set only when a free candidate was found
  bool failed_ = false;
};
