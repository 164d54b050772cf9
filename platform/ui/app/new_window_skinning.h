#pragma once

namespace ui {

// The process-wide switch of the UI kit's skinning of newly created windows (on at start).
// Wizards of the Aero style turn it off for their lifetime, so that the windows made while they
// are open keep the platform's own look. Any thread.
void SetNewWindowSkinning(bool on);
bool IsNewWindowSkinning();

}  // namespace ui
