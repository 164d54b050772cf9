/*
 * Keeps a task's state apart from what its row displays. SetState only stores atomic values, so
 * the runner's thread can call it, while ShowState later copies them into the item's icon, weight
 * and markup. The markup is left out until ApplyMarkupText has been called once, and from then on
 * each ShowState builds it anew.
 */
#include "console/pages/controls/verification/verification_tasks_list_ctrl_record.h"

#include <iterator>

#include "console/model/configuration_manager.h"
#include "console/services/options/options_view.h"
#include "console/wizards/commands/wizard_command_descriptor.h"
#include "console/wizards/validators/wizard_page_validator.h"
#include "foundation/text/format_text.h"
#include "platform/ui/markup/escape.h"

namespace {

bool HasIcon(int state) { return state >= 0 && state < static_cast<int>(std::size(VerificationTasksListCtrlRecord::kStateIcons)); }

}  // namespace

VerificationTasksListCtrlRecord::VerificationTasksListCtrlRecord() { AddItem(); }

VerificationTasksListCtrlRecord::VerificationTasksListCtrlRecord(const SharedPtr<WizardPageValidator>& task, int state)
    : text_(task.Get() != nullptr ? task->GetDescription() : std::string()), validatorTask_(task) {
  AddItem(text_);
  SetState(state);
  ShowState();
}

VerificationTasksListCtrlRecord::VerificationTasksListCtrlRecord(const SharedPtr<WizardCommandDescriptor>& task,
                                                                 int state)
    : text_(task.Get() != nullptr ? task->GetDescription() : std::string()), commandTask_(task) {
  AddItem(text_);
  SetState(state);
  ShowState();
}

VerificationTasksListCtrlRecord::~VerificationTasksListCtrlRecord() = default;

void VerificationTasksListCtrlRecord::SetState(int state) {
  state_.store(state);
  // A state without an icon leaves the earlier one in place: after succeeded, SetState(4) makes
  // state_ 4 while iconState_ stays at succeeded. This check also keeps SetState from storing an
  // index outside kStateIcons, which ShowState reads without a check.
  if (HasIcon(state)) iconState_.store(state);
}

void VerificationTasksListCtrlRecord::ApplyMarkupText() {
  markupApplied_ = true;
  BuildMarkup();
}

void VerificationTasksListCtrlRecord::ShowState() {
  const int state = state_.load();
  ui::ReportRecordItem* item = GetItem(0);
  item->icon = kStateIcons[iconState_.load()];
  item->bold = state == kRunning;
  BuildMarkup();
}

// The markup is drawn in place of the item's font, so the running row's weight travels in it.
void VerificationTasksListCtrlRecord::BuildMarkup() {
  // Without markup the row is drawn from the item's own text and bold flag.
  if (!markupApplied_) return;
  const char* weight = state_.load() == kRunning ? " TextBlock.FontWeight='Bold'" : "";
  const std::string font = GetConfigurationManager().GetViewOptions().GetFontName();
  GetItem(0)->markup = FormatText("<StackPanel TextBlock.FontFamily='%s'%s>", font.c_str(), weight) +
                       FormatText("<TextBlock Margin='5, 1, 0, 0' FontSize='12'>%s</TextBlock>",
                                  ui::markup::EscapeText(text_).c_str()) +
                       "</StackPanel>";
}
