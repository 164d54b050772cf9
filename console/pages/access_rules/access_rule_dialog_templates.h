#pragma once

// Registers the templates of the access-rule dialogs (the order dialog, the rule entry dialogs)
// once per process, before the first of them is built.
void RegisterAccessRuleDialogTemplates();
