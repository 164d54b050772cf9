#include "console/plugins/loader/unknown_plugin.h"

#include <new>

#include "console/plugins/generic/generic_plugin.h"
#include "console/plugins/views/device_view.h"
#include "console/services/localization/localization_manager.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "platform/ui/images/image_manager.h"

namespace {

constexpr const char* kUnknownType = "Unknown";
constexpr const char* kLargeIconId = "PIC_ICO_UNKNOWN_DEVICE_LARGE";
constexpr const char* kSmallIconId = "PIC_ICO_UNKNOWN_DEVICE_SMALL";
constexpr int kLargeIconSize = 24;
constexpr int kSmallIconSize = 16;

// The description's plug-in, translating nothing of its own.
class UnknownPlugin : public GenericPlugin {
 public:
  std::string GetText(const std::string&) const override { return {}; }
};

// The view of unknown devices: their file and header path, with the console's captions. The
// text is built with the XML layer, so any caption stays a caption.
SharedPtr<DeviceViewSpecification> MakeUnknownView() {
  xml::XmlDocument document;
  document.Create("devicePropertiesView");
  xml::XmlElement view = document.GetRoot();
  view.SetAttribute("deviceType", kUnknownType);
  xml::XmlElement container = view.AppendChild("propertiesContainer");
  container.SetAttribute("type", "List");
  container.SetAttribute("height", "-1");
  const std::pair<const char*, const char*> properties[] = {
      {"file", "IDS_UNKNOWN_DEVICE_PROP_FILE"},
      {"DeviceHeaderPath", "IDS_UNKNOWN_DEVICE_PROP_HEADER_FILE"}};
  for (const auto& [name, captionKey] : properties) {
    xml::XmlElement property = container.AppendChild("property");
    property.SetAttribute("name", name);
    property.SetAttribute("caption", GetLocalizationManager().GetText(captionKey));
    property.SetAttribute("localizable", "false");
    property.SetAttribute("hideIfEmpty", "true");
  }
  // Reading the view back from its text keeps one reader of views.
  xml::XmlDocument parsed;
  parsed.Create();
  if (!parsed.LoadXml(document.GetXml())) return {};
  SharedPtr<DeviceViewSpecification> specification(new DeviceViewSpecification());
  specification->Load(parsed.GetRoot());
  return specification;
}

ui::Image ConsoleIcon(unsigned resource, int size) { return ui::ResourceIcons().Get(resource, size); }

}  // namespace

GenericPlugin* CreateUnknownPlugin() {
  UnknownPlugin* plugin = new (std::nothrow) UnknownPlugin();
  if (plugin == nullptr) return nullptr;
  try {
    plugin->SetIdentity(static_cast<int>(kUnknownPluginModuleId), "1.0", "Unknown plugin",
                        "Unknown plugin");
    plugin->SetIcon(kLargeIconId, ConsoleIcon(kUnknownDeviceLargeIcon, kLargeIconSize));
    plugin->SetIcon(kSmallIconId, ConsoleIcon(kUnknownDeviceSmallIcon, kSmallIconSize));
    GenericPlugin::DeviceInfo info;
    info.deviceType = info.symName = info.typeCaption = info.description = kUnknownType;
    info.largeIconId = info.largeIconError = info.largeIconWarning = info.largeIconNonAttached = kLargeIconId;
    info.smallIconId = info.smallIconError = info.smallIconWarning = info.smallIconNonAttached = kSmallIconId;
    info.deviceGroup = 10;
    plugin->AddDeviceInfo(info);
    const SharedPtr<DeviceViewSpecification> view = MakeUnknownView();
    if (view.Get() != nullptr) plugin->AddViewSpecification(view);
  } catch (const std::bad_alloc&) {
    delete plugin;
    return nullptr;
  }
  return plugin;
}
