#pragma once

#include <vector>

#include "console/wizards/pages/wizard_step_result.h"
#include "foundation/memory/shared_ptr.h"

class IWizardExecutionController;
class IWizardPage;
class WizardValidatorCondition;

// Runs validator groups as a page does when it is left (and a message box's button does when
// it is pressed): the groups in order while the result is success, each when it is
// unconditional or its field condition holds. A failing validator with a message box shows it
// and goes on only when it allows continuing; one without a box that allows continuing asks
// Yes or No; one with a message shows it and stops; one without a message fails silently, and
// no later validator of its group that the user accepts undoes that (the later ones still run
// and show their messages). `page` is what the validators are handed as the page being left.
// User-interface thread.
// Whether a group runs: it is unconditional, or its field condition holds.
bool ValidatorGroupApplies(WizardValidatorCondition& group, IWizardExecutionController* controller);

WizardStepResult RunValidatorGroups(const std::vector<SharedPtr<WizardValidatorCondition>>& groups,
                                    IWizardPage* page, IWizardExecutionController* controller);
