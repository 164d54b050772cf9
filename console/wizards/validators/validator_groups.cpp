/*
 * Runs groups of validators in order and turns their failures into dialogs and a single step
 * result. The result is passed by reference from group to group: it starts as success, and the
 * first group that leaves it failed ends the run. Within a group a failure either stops at once,
 * is accepted by the user, or is remembered while the later validators still run.
 */
#include "console/wizards/validators/validator_groups.h"

#include <string>

#include "console/services/notifications/notification_manager.h"
#include "console/wizards/conditions/wizard_condition.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/validators/wizard_page_validator.h"

namespace {

constexpr int kAnswerYes = 6;

void RunValidatorGroup(WizardValidatorCondition& group, IWizardPage* page,
                       IWizardExecutionController* controller, WizardStepResult& result) {
  IWizardExecutionServices* services = controller != nullptr ? controller->GetServices() : nullptr;
  // A failure that showed nothing and allows no continuing holds for the whole group: a later
  // validator whose question the user accepts answers only for itself.
  bool silentFailure = false;
  // For example, if validator 1 fails silently and the user accepts the question of validator 2,
  // the result stays the failure of validator 1.
  const auto accept = [&result, &silentFailure] {
    if (!silentFailure) result = WizardStepResult::Success();
  };
  for (int i = 0; i < group.GetValidatorsCount(); ++i) {
    SharedPtr<WizardPageValidator> validator = group.GetValidator(i);
    std::string message;
    std::string details;
    if (validator->Validate(page, services, message, details)) continue;
    const WizardStepResult failure =
        WizardStepResult::Failure(message, details, WizardStepResult::kStay);
    if (validator->HasMessageBox()) {
      validator->ShowMessageBox(controller);
      if (!validator->IsContinueAllowed()) {
        result = failure;
        return;
      }
      accept();
    } else if (validator->IsContinueAllowed()) {
      // Any answer other than Yes keeps the failure.
      if (GetNotificationManager().AskYesNoEx("", message, "", nullptr) != kAnswerYes) {
        result = failure;
        return;
      }
      accept();
    } else {
      result = failure;
      if (!message.empty()) {
        GetNotificationManager().ShowErrorEx("", message, details, false, nullptr);
        return;
      }
      silentFailure = true;
    }
  }
}

}  // namespace

bool ValidatorGroupApplies(WizardValidatorCondition& group, IWizardExecutionController* controller) {
  // The condition is evaluated only for a field target; a conditional group with another target
  // does not run.
  return group.IsUnconditional() ||
         (group.GetObjectType() == ConditionTarget::kTargetField && group.Evaluate(controller));
}

WizardStepResult RunValidatorGroups(const std::vector<SharedPtr<WizardValidatorCondition>>& groups,
                                    IWizardPage* page, IWizardExecutionController* controller) {
  WizardStepResult result = WizardStepResult::Success();
  for (const auto& group : groups) {
    // A silent failure also ends the run here, although it did not end its own group.
    if (!result.succeeded) break;
    if (ValidatorGroupApplies(*group, controller)) RunValidatorGroup(*group, page, controller, result);
  }
  return result;
}
