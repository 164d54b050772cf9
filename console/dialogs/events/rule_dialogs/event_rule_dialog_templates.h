#pragma once

// The templates of the event rule dialog (404), its filter page (406), its action page (1188)
// and the event pop-up options dialog (33627). Each dialog's constructor registers them; the
// first call does it, later ones nothing. Any thread.
void RegisterEventRuleDialogTemplates();
