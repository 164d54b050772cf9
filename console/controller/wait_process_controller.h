#pragma once

#include <string>

// The wait that the console lends to its plug-ins: a plug-in shows it on the UI thread while its
// own thread works, and ends it from that thread. The order of the operations is fixed, as
// plug-in modules call them.
class IWaitProcessController {
 public:
  // Any thread: ends one BeginWait with the work's result and text; the last one closes the wait.
  virtual void EndWait(bool result, const std::string& text) = 0;
  // UI thread: shows the wait with `text` until the matching EndWait; a nested call only changes
  // the text shown. The dialog's result, 0 for a nested call.
  virtual int BeginWait(const std::string& text) = 0;
  // UI thread: the text shown while the wait is open.
  virtual void SetWaitText(const std::string& text) = 0;
  // The result and text stored by EndWait; true while the wait's window exists.
  virtual bool GetWaitResult(bool& result, std::string& text) = 0;

 protected:
  ~IWaitProcessController() = default;
};
