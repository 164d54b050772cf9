#pragma once

#include <string>
#include <vector>

#include "platform/ui/dialog/dialog.h"

// The modal choice of the node that serves as the source of a full synchronisation when the
// nodes of a mirrored device are not synchronised. It knows nothing of devices or servers: the
// caller adds the texts to offer, runs it and, after IDOK, reads the chosen text; the caller
// sends the request itself. The list sorts the texts and preselects index 1 when it holds more
// than one, else index 0. Constructed, run and read on the UI thread.
class SynchronizeDialog : public ui::Dialog {
 public:
  static constexpr int kTemplate = 33840;
  static constexpr int kIcon = 33841;
  static constexpr int kMessage = 33842;
  static constexpr int kEntries = 3347;
  static constexpr unsigned kIconId = 33630;

  explicit SynchronizeDialog(ui::Window* parent = nullptr);

  // Appends a text to offer; called before DoModal.
  void AddEntry(const std::string& text) { entries_.push_back(text); }
  // The text chosen with OK; empty until then, after Cancel, and after an OK with nothing to
  // choose.
  std::string GetResult() const { return result_; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  std::vector<std::string> entries_;
  std::string result_;
};
