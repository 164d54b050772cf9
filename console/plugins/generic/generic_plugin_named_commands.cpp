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

void GenericPlugin::RunNamedCommand(const std::string& name, const HostID& server, IDevice* device, bool& handled) {
  handled = false;
  if (name.empty() || device == nullptr) return;
  switch (device->GetModuleId()) {
    case 11111:
      RunRamDiskNamedCommand(name, server, *device, handled);
      break;
    case 11115:
      RunVorlansetNamedCommand(name, server, *device, handled);
      break;
    case 11117:
      RunRezNamedCommand(name, server, *device, handled);
      break;
    case 11121:
    case 11124:
      GenericPluginExtensions::HA::RunNamedCommand(name, server, *device, handled);
      break;
    case 11122:
    case 11125:
    case 11126:
      RunDeduplicatedDiskNamedCommand(name, server, *device, handled);
      break;
    default:
      break;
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
