#pragma once

#include <functional>
#include <string>

// What the clustered-storage creation's worker asks of the user-interface thread behind its
// dialog. Called from the worker; each call returns once the UI thread has done it.
class IClusterCreationUi {
 public:
  virtual ~IClusterCreationUi() = default;
  // The status line shows `text` (plain text) once this returns.
  virtual void ShowProgress(const std::string& text) = 0;
  // An error box with the application's title and no parent, closed when this returns.
  virtual void ShowError(const std::string& text) = 0;
  // Runs `work` on the UI thread; false when it could not run (the dialog is gone).
  virtual bool RunOnUi(const std::function<void()>& work) = 0;
};
