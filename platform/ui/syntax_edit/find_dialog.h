#pragma once

// The editor's find dialog: a non-modal window with the text to find (offering the search
// history), match case, whole word, the direction, and Find Next.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/window/window.h"

namespace ui {

struct FindSettings {
  std::string text;
  bool match_case = false;
  bool whole_word = false;
  bool downward = true;
  bool operator==(const FindSettings&) const = default;
};

// A top-level tool window owned by `owner`'s top-level window. Find Next (button id 1, or the
// Enter key) hands the settings to the find handler, and does nothing while the text is empty;
// Cancel (id 2, or the Esc key) or the close box hides the dialog, which keeps its settings for the next
// showing. The history is the caller's list (most recent first); the dialog only shows it.
// UI thread.
class FindDialog : public Window {
 public:
  static constexpr int kFindNextId = 1;
  static constexpr int kCancelId = 2;

  FindDialog() = default;
  ~FindDialog() override;

  bool Create(Window* owner, std::string_view title = "Find");

  void SetHistory(const std::vector<std::string>& history);
  std::vector<std::string> GetHistory() const;
  FindSettings GetSettings() const;
  void SetSettings(const FindSettings& settings);
  void OnFindNext(std::function<void(const FindSettings&)> handler) { on_find_next_ = std::move(handler); }

  // Shows the dialog with the focus in the text box.
  void ShowDialog();
  void HideDialog();

 protected:
  bool OnCommand(int id, int code, Window* control) override;
  void OnClose() override;

 private:
  std::function<void(const FindSettings&)> on_find_next_;
};

}  // namespace ui
