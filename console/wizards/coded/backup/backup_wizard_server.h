#pragma once

#include "console/wizards/pages/wizard_step_result.h"
#include "foundation/memory/shared_ptr.h"

class BackupServer;
class WizardExecutionContext;

// The backup server the wizard's pages chose (the context parameter "currentBackupServer", an
// address). Without one, `refusal` keeps the summary page with "Storage server not found",
// which also becomes the wizard's report ("commandInfo"). UI thread.
SharedPtr<BackupServer> FindWizardBackupServer(WizardExecutionContext& context, WizardStepResult& refusal);
