// The plug-in's extension for what its descriptions name but do not describe: the named commands
// of the menu items' callback ids and the clean-up after a partner switch.
#include "console/controller/console_front_controller.h"
#include "console/model/device_interfaces.h"
#include "console/plugins/generic/generic_plugin.h"
#include "console/plugins/mirror/named_commands.h"
#include "console/plugins/mirror/old_partner_cleanup.h"
#include "console/plugins/named_commands/device_named_commands.h"
#include "console/wizards/context/wizard_page.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/parameters.h"

int GenericPlugin::GetGenericExtension(IPluginGenericExtension** extension) {
  *extension = this;
  return 0;
}

void GenericPlugin::ReleasePages() { pages_.clear(); }

NamedCommands::Table GenericPlugin::NamedCommandsOf(unsigned module) {
  switch (module) {
    case 11111: return RamDiskNamedCommands();
    case 11115: return VorlansetNamedCommands();
    case 11117: return RezNamedCommands();
    case 11121:
    case 11124: return GenericPluginExtensions::HA::MirroredDeviceNamedCommands();
    case 11122:
    case 11125:
    case 11126: return DeduplicatedDiskNamedCommands();
    default: return {};
  }
}

void GenericPlugin::RunNamedCommand(const std::string& name, const HostID& server, IDevice* device, bool& handled) {
  handled = false;
  if (name.empty() || device == nullptr) return;
  if (const NamedCommands::Entry* entry = NamedCommands::Find(NamedCommandsOf(device->GetModuleId()), name)) {
    handled = entry->run(server, *device);
  }
}

void GenericPlugin::OnPartnerChanged(IPlugin* plugin, const std::string& text, const IParameters* source,
                                     bool& removed) {
  auto* described = dynamic_cast<GenericPlugin*>(plugin);
  if (text.empty() || described == nullptr || described->GetUid() != kMirroredDevicePluginId || source == nullptr) {
    return;
  }
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr) return;
  const HostID oldPartner(source->GetParameter("oldPartnerHostName"), source->GetParameter("oldPartnerPortNumber"));
  GenericPluginExtensions::HA::RemoveOldPartner(*controller, oldPartner, source->GetParameter("oldPartnerUserName"),
                                                source->GetParameter("oldPartnerPassword"),
                                                source->GetParameter("partnerOldTarget"), removed);
}
