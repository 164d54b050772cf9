#pragma once

// The dialog templates of the server dialogs: add server (291), its discovery page (1187), login
// (197), the three forms of the authentication parameters (284, 290, 292), the management
// interface's address and port (289), the empty page of the server options (306), an iSNS
// server (309), a network interface (1157), a group's name and description (33391) and the
// groups manager (33363). Each dialog's constructor registers them; the first call
// does it, later ones nothing. Any thread.
void RegisterServerDialogTemplates();

// The control type of the dialogs' markup statics (MarkupStatic).
inline constexpr const char* kServerDialogsMarkupType = "ServerDialogs.Markup";
// The edit boxes that explain a refused text in a balloon (ConsoleEditToolTip), as the group dialog's name and description.
inline constexpr const char* kServerDialogsBalloonEditType = "ServerDialogs.BalloonEdit";
