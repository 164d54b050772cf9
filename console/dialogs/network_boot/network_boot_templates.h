#pragma once

// The dialog templates of the network-boot dialogs: the node dialog's "gPXE" page (33807). The
// first call registers them, later ones nothing. Any thread.
void RegisterNetworkBootTemplates();
