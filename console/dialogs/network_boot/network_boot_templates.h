#pragma once

#include <string>

// The dialog templates of the network-boot dialogs: the node dialog's "DHCP" (33806) and "gPXE"
// (33807) pages. The first call registers them, later ones nothing. Any thread.
void RegisterNetworkBootTemplates();

// The caption of one of these templates (registering them first): the pages have no caption of
// their own, so their tabs show their templates'. Empty for another id.
std::string NetworkBootTemplateCaption(int templateId);
