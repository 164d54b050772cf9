#include "console/pages/controls/syntax_edit_find_dialog.h"

#include <string>
#include <vector>

#include "console/model/configuration_manager.h"
#include "console/services/options/options_history.h"
#include "platform/ui/window/window.h"

CSyntaxEditFindDialog::CSyntaxEditFindDialog(ui::Window& owner, ILogViewSearch& search)
    : owner_(owner), search_(search) {}

CSyntaxEditFindDialog::~CSyntaxEditFindDialog() = default;

bool CSyntaxEditFindDialog::Create() {
  if (!ui::FindDialog::Create(&owner_, "Find")) return false;
  OnFindNext([this](const ui::FindSettings& settings) { search_.FindNext(settings); });
  return true;
}

void CSyntaxEditFindDialog::FillHistory() {
  std::vector<std::string> texts;
  const SharedPtr<OptionsHistory::HistoryList> history =
      GetConfigurationManager().GetHistoryOptions().GetHistory(kHistoryName);
  if (history.Get() != nullptr) {
    for (const std::string& text : *history) {
      if (!text.empty()) texts.push_back(text);
    }
  }
  SetHistory(texts);
}

void CSyntaxEditFindDialog::OnShowWindow(bool shown) {
  ui::FindDialog::OnShowWindow(shown);
  if (!shown) return;
  FillHistory();
  // The owner's top-right corner, the dialog's size kept.
  const ui::Rect owner = owner_.GetScreenRect();
  const ui::Rect dialog = GetScreenRect();
  Move(ui::Rect::FromSize(owner.right - dialog.Width(), owner.top, dialog.Width(), dialog.Height()));
  shown_ = true;
}

bool CSyntaxEditFindDialog::OnCommand(int id, int code, ui::Window* control) {
  if (id == kCancelId) {
    OnCancel();
    return true;
  }
  return ui::FindDialog::OnCommand(id, code, control);
}

void CSyntaxEditFindDialog::OnClose() { OnCancel(); }

void CSyntaxEditFindDialog::OnCancel() {
  search_.ResetSearch();
  shown_ = false;
  HideDialog();
}
