#include <filesystem>
#include <fstream>
#include <iterator>

#include "console/plugins/expressions/description_reading.h"
#include "console/plugins/generic/generic_plugin.h"
#include "console/plugins/generic/plugin_theme_icons.h"
#include "console/plugins/menus/context_menu_description.h"
#include "console/plugins/menus/context_menu_registrator.h"
#include "console/plugins/states/device_states.h"
#include "console/plugins/views/device_view.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/localization/xml_language_set.h"
#include "console/wizards/coded/wizard_dialog_generic.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/description/dialog_descriptor.h"
#include "console/wizards/description/wizard_descriptor.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"
#include "platform/os/dynamic_library.h"
#include "platform/os/file_system.h"
#include "platform/ui/images/icon_resources.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/images/theme_icons.h"

namespace {

// The size an icon file or resource is drawn at where the description gives 0.
constexpr int kDefaultIconSize = 32;
// An icon file larger than this is no icon; the limit keeps a hostile description from making
// the console read a huge file.
constexpr std::uintmax_t kMaxIconFileBytes = 4u << 20;
constexpr const char* kLanguageFilePattern = "Language_*.xml";

ui::Image Sized(const ui::Image& image, int width, int height, bool defaultSize) {
  if (image.IsNull()) return image;
  if (width <= 0 && height <= 0 && !defaultSize) return image;
  const int w = width > 0 ? width : kDefaultIconSize;
  const int h = height > 0 ? height : kDefaultIconSize;
  return image.Scaled(w, h);
}

// The picture in a regular file of at most kMaxIconFileBytes; null otherwise.
ui::Image ImageFromFile(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return {};
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size == 0 || size > kMaxIconFileBytes) return {};
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return ui::Image::Decode(bytes);
}

// A width or height attribute: unsigned digits, else 0.
int Dimension(const xml::XmlElement& icon, const char* name) {
  const int value = icon.GetAttributeInt(name, 0);
  return value > 0 ? value : 0;
}

}  // namespace

void GenericPlugin::LoadDescription(const xml::XmlElement& root, const std::string& folder,
                                    const os::DynamicLibrary* module) {
  if (!root.IsValid()) return;
  LoadIcons(root, folder, module);
  LoadDevices(root);
  const xml::XmlElement creation = FirstChildNamed(root, "deviceCreation", false);
  if (creation.IsValid()) ReadCreationSteps(creation.GetChildren("stepSpecification"), steps_);
  LoadStates(root);
  LoadViews(root);
  LoadMenus(root);
  LoadCommands(root);
  LoadDialogs(root);
  LoadWizards(root);
}

void GenericPlugin::LoadIcons(const xml::XmlElement& root, const std::string& folder,
                              const os::DynamicLibrary* module) {
  const xml::XmlElement icons = FirstChildNamed(FirstChildNamed(root, "resources", false), "icons", false);
  ForEachChildNamed(icons, "icon", false, [&](const xml::XmlElement& icon) {
    const std::string id = icon.GetAttribute("id", "");
    const std::string source = icon.GetAttribute("sourceLink", "");
    const int width = Dimension(icon, "width");
    const int height = Dimension(icon, "height");
    ui::Image image;
    if (!source.empty()) image = Sized(ImageFromFile(folder + source), width, height, true);
    if (image.IsNull() && module != nullptr && !id.empty()) {
      image = Sized(ui::LoadPngResource(*module, os::ResourceKey(id)), width, height, false);
    }
    const std::string_view themeName = PluginIconThemeName(id);
    if (image.IsNull() && !themeName.empty()) {
      image = ui::ThemeIcon(themeName, width > 0 ? width : kDefaultIconSize);
    }
    SetIcon(id, image);
  });
}

void GenericPlugin::LoadDevices(const xml::XmlElement& root) {
  ForEachChildNamed(FirstChildNamed(root, "devices", false), "device", false,
                    [&](const xml::XmlElement& device) {
    DeviceInfo info;
    info.deviceType = device.GetAttribute("deviceType", "");
    info.symName = device.GetAttribute("symName", "");
    info.typeCaption = device.GetAttribute("typeCaption", "");
    info.description = device.GetAttribute("description", "");
    info.smallIconId = device.GetAttribute("smallIconID", "");
    info.smallIconError = device.GetAttribute("smallIconError", "");
    info.smallIconWarning = device.GetAttribute("smallIconWarning", "");
    info.smallIconNonAttached = device.GetAttribute("smallIconNonAttached", "");
    info.largeIconId = device.GetAttribute("largeIconID", "");
    info.largeIconError = device.GetAttribute("largeIconError", "");
    info.largeIconWarning = device.GetAttribute("largeIconWarning", "");
    info.largeIconNonAttached = device.GetAttribute("largeIconNonAttached", "");
    info.moduleId = device.GetAttribute("moduleID", "");
    info.contextMenuId = device.GetAttribute("contextMenuID", "");
    info.deviceGroup = device.GetAttributeInt("deviceGroup", 10);
    info.isPhysical = device.GetAttributeBool("isPhisical", false);
    AddDeviceInfo(info);
  });
}

void GenericPlugin::ReadCreationSteps(const xml::XmlNodeList& elements,
                                      std::vector<SharedPtr<StepCreationInfo>>& target) const {
  for (int i = 0; i < elements.GetCount(); ++i) {
    const xml::XmlElement element = elements.GetItem(i);
    if (!element.IsValid()) continue;
    SharedPtr<StepCreationInfo> step(new StepCreationInfo());
    step->id = element.GetAttribute("id", "");
    step->labelId = element.GetAttribute("labelID", "");
    step->descriptionId = element.GetAttribute("descriptionID", "");
    step->wizardName = element.GetAttribute("runWizard", "");
    step->commandName = element.GetAttribute("runCommand", "");
    step->sysGroup = element.GetAttributeInt("sysGroup", 0);
    step->priority = element.GetAttributeInt("priority", step->sysGroup == 0 ? 1 : 0);
    ForEachChildNamed(FirstChildNamed(element, "parameters", false), "parameter", false,
                      [&](const xml::XmlElement& parameter) {
      SharedPtr<StepCreationInfoParam> pair(new StepCreationInfoParam{
          parameter.GetAttribute("name", ""), parameter.GetAttribute("value", "")});
      if (!pair->name.empty() && !pair->value.empty()) step->parameters.push_back(pair);
    });
    target.push_back(step);
    if (step->wizardName.empty()) ReadCreationSteps(element.GetChildren("stepSpecification"), step->steps);
  }
}

void GenericPlugin::LoadStates(const xml::XmlElement& root) {
  ForEachChildNamed(FirstChildNamed(root, "deviceStates", false), "state", false,
                    [&](const xml::XmlElement& element) {
    SharedPtr<DeviceStateSpecification> state(new DeviceStateSpecification());
    state->Load(element);
    if (!state->IsValid()) return;
    state->SetIconImage(GetIcon(state->GetIcon()));
    state->SetLargeIconImage(GetIcon(state->GetLargeIcon()));
    auto& list = states_[state->GetDeviceType()];
    if (list.Get() == nullptr) list.Reset(new std::vector<SharedPtr<DeviceStateSpecification>>());
    list->push_back(state);
  });
}

void GenericPlugin::LoadViews(const xml::XmlElement& root) {
  const xml::XmlElement views = FirstChildNamed(root, "propertiesViews", false);
  if (!views.IsValid()) return;
  const xml::XmlNodeList children = views.GetChildNodes();
  for (int i = 0; i < children.GetCount(); ++i) {
    SharedPtr<DeviceViewSpecification> view(new DeviceViewSpecification());
    view->Load(children.GetItem(i));
    AddViewSpecification(view);
  }
}

void GenericPlugin::LoadMenus(const xml::XmlElement& root) {
  ForEachChildNamed(FirstChildNamed(root, "contextMenu", false), "menu", false,
                    [&](const xml::XmlElement& element) {
    SharedPtr<DeviceContextMenuSpecification> menu(new DeviceContextMenuSpecification());
    menu->Load(element);
    if (!menu->IsValid()) return;
    menus_[menu->GetName()] = menu;
    RegisterMenuIcons(*menu);
  });
}

void GenericPlugin::LoadDialogs(const xml::XmlElement& root) {
  ForEachChildNamed(FirstChildNamed(root, "dialogs", false), "dialog", false,
                    [&](const xml::XmlElement& element) {
    SharedPtr<DialogDescriptor> dialog(new DialogDescriptor());
    dialog->Load(element);
    if (dialog->IsValid()) dialogs_[dialog->GetName()] = dialog;
  });
}

int GenericPlugin::CreateDialog(const std::string& name, IWizardDialog** dialog) {
  if (name.empty() || dialog == nullptr) return 0;
  const auto found = dialogs_.find(name);
  if (found == dialogs_.end()) return 0;
  *dialog = new WizardDialogGeneric(*found->second, this);
  return 0;
}

void GenericPlugin::LoadWizards(const xml::XmlElement& root) {
  const xml::XmlElement wizards = FirstChildNamed(root, "wizards", false);
  WizardDescriptor::SharedPages shared;
  WizardDescriptor::LoadSharedPages(wizards, shared);
  ForEachChildNamed(wizards, "wizard", false, [&](const xml::XmlElement& element) {
    SharedPtr<WizardDescriptor> wizard(new WizardDescriptor());
    wizard->Load(element, shared);
    if (wizard->IsLoaded()) wizards_[wizard->GetName()] = wizard;
  });
}

void GenericPlugin::RegisterMenuIcons(const DeviceContextMenuSpecification& menu) const {
  for (std::size_t i = 0; i < menu.GetItemCount(); ++i) {
    const DeviceContextMenuItemSpecification* item = menu.GetItem(i);
    const ui::Image icon = GetIcon(item->GetIconId());
    if (!icon.IsNull()) GetContextMenuImages().SetIcon(static_cast<uint32_t>(item->GetCommandId()), icon);
  }
}

int GenericPlugin::LoadLanguageFiles(const std::string& folder) {
  const std::string localizations = folder + "Localizations/";
  std::vector<os::DirectoryEntry> entries;
  os::ListFolder(localizations, kLanguageFilePattern, &entries);
  for (const os::DirectoryEntry& entry : entries) {
    if (entry.info.directory) continue;
    languages_->LoadFile(localizations + entry.name, GetLocalizationManager().GetLanguageSchema());
  }
  return 0;
}

int GenericPlugin::LoadLanguageText(const std::string& text) {
  languages_->LoadLanguageFromString(text, GetLocalizationManager().GetLanguageSchema());
  return 0;
}
