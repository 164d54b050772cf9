#pragma once

// The template of the permission dialog (264). The dialog's constructor registers it; the first
// call does it, later ones nothing. Any thread.
void RegisterPermissionDialogTemplate();
