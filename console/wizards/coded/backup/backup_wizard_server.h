#pragma once

#include "console/wizards/pages/wizard_step_result.h"
#include "foundation/memory/shared_ptr.h"

class BackupServer;
class StoragePoolInfo;
class WizardExecutionContext;

// The backup server the wizard's pages chose (the context parameter "currentBackupServer", an
// address). Without one, `refusal` keeps the summary page with "Storage server not found",
// which also becomes the wizard's report ("commandInfo"). UI thread.
SharedPtr<BackupServer> FindWizardBackupServer(WizardExecutionContext& context, WizardStepResult& refusal);

// The model objects a backup wizard was started for, kept in its execution context for its
// pages: the backup server (the restore wizard's) and the storage pool (the pool wizard's).
// Empty until set. UI thread.
void SetWizardBackupServer(WizardExecutionContext& context, const SharedPtr<BackupServer>& server);
SharedPtr<BackupServer> GetWizardBackupServer(const WizardExecutionContext& context);
void SetWizardStoragePool(WizardExecutionContext& context, const SharedPtr<StoragePoolInfo>& pool);
SharedPtr<StoragePoolInfo> GetWizardStoragePool(const WizardExecutionContext& context);
