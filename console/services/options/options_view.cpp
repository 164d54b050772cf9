#include "console/services/options/options_view.h"

#include <vector>

#include "console/services/options/option_attributes.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"
#include "platform/os/file_system.h"
#include "platform/ui/xml_resources/visual_style.h"

namespace {

using PluginTable = std::map<std::string, int32_t>;

// Plug-ins that have no quick toolbar button.
bool HasNoButton(const LoadedPlugin& plugin) {
  constexpr int32_t kOlderDeduplicatedDisk = 11122;
  return plugin.name == "Unknown plugin" || plugin.name == "QuarlenPlugin" ||
         plugin.id == kOlderDeduplicatedDisk;
}

// The RAM disk, image file, high-availability image and newer deduplicated disk plug-ins have
// their buttons shown from the start.
bool IsUsedByDefault(const LoadedPlugin& plugin) {
  return plugin.id == 11111 || plugin.id == 11115 || plugin.id == 11121 || plugin.id == 11125;
}

std::string FileTitle(const std::string& fileName) {
  const std::size_t dot = fileName.rfind('.');
  return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

}  // namespace

OptionsView::OptionsView(std::string stylesFolder)
    : stylesFolder_(std::move(stylesFolder)), pluginsUsed_(new PluginTable) {}

void OptionsView::SetDefaults() {
  skin_ = SkinRegistryCard();
  treeWidth_ = 100;
  toolbarVisible_ = true;
  toolbarTextPosition_ = 4;
  toolsToolbarShown_ = false;
  quickToolbarVisible_ = false;
  quickToolbarTextPosition_ = 3;
  columnStyleFlat_ = false;
  windowWidth_ = 300;
  windowHeight_ = 300;
  windowPosX_ = 20;
  windowPosY_ = 20;
  windowMaximized_ = false;
  controlFrameColor_ = 0xB4B4B4;
  paneWidth_ = 200;
  paneHeight_ = 400;
  secondPaneWidth_ = 200;
  secondPaneHeight_ = 200;
  wizardAeroStyleAllowed_ = true;
  LogicalFont font;
  font.height = 13;
  font.weight = 600;
  font.faceName = GetFontName();
  aclPage_.SetFont(font);
  ResetPluginsUsed();
}

void OptionsView::EnsureDefaults() {
  if (IsInitialised()) return;
  SetDefaults();
  ScanSkins();
  MarkInitialised();
}

void OptionsView::ScanSkins() {
  skins_.clear();
  std::vector<os::DirectoryEntry> entries;
  os::ListFolder(stylesFolder_, kSkinPattern, &entries);
  for (const os::DirectoryEntry& entry : entries) {
    if (entry.info.directory) continue;
    std::string displayName =
        ui::GetVisualStyleDocumentationProperty(stylesFolder_ + entry.name, "DisplayName");
    if (displayName.empty()) displayName = FileTitle(entry.name);
    skins_.push_back(SkinRegistryCard{entry.name, displayName});
  }
}

bool OptionsView::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return true;
  if (element.GetChild("skin").IsValid()) skin_.fileName.clear();
  const xml::XmlElement tree = element.GetChild("tree");
  if (tree.IsValid()) treeWidth_ = GetIntAttribute(tree, "width", 100);
  const xml::XmlElement toolbar = element.GetChild("toolbar");
  if (toolbar.IsValid()) {
    toolbarVisible_ = toolbar.GetAttributeBool("visible", true);
    toolbarTextPosition_ = GetIntAttribute(toolbar, "textPosition", 4);
    toolsToolbarShown_ = toolbar.GetAttributeBool("showToolsToolbar", false);
  }
  const xml::XmlElement quickToolbar = element.GetChild("quickToolbar");
  if (quickToolbar.IsValid()) {
    quickToolbarVisible_ = false;
    quickToolbarTextPosition_ = GetIntAttribute(quickToolbar, "textPosition", 3);
    if (pluginsUsed_->empty()) ResetPluginsUsed();
    const xml::XmlElement buttons = quickToolbar.GetChild("buttons");
    if (buttons.IsValid()) {
      const xml::XmlNodeList list = buttons.GetChildren("button");
      for (int i = 0; i < list.GetCount(); ++i) {
        const xml::XmlElement button = list.GetItem(i);
        SetPluginUsed(button.GetAttribute("plugins", ""), button.GetAttributeBool("used", false));
      }
    }
  }
  const xml::XmlElement window = element.GetChild("window");
  if (window.IsValid()) {
    windowWidth_ = GetIntAttribute(window, "width", 300);
    windowHeight_ = GetIntAttribute(window, "height", 300);
    windowPosX_ = GetIntAttribute(window, "posx", 20);
    windowPosY_ = GetIntAttribute(window, "posy", 20);
    windowMaximized_ = EqualsIgnoringCase(window.GetAttribute("maximize", "false"), "true");
  }
  const xml::XmlElement pane = element.GetChild("pane");
  if (pane.IsValid()) {
    paneWidth_ = GetIntAttribute(pane, "width", 200);
    paneHeight_ = GetIntAttribute(pane, "height", 400);
  }
  const xml::XmlElement secondPane = element.GetChild("secondpane");
  if (secondPane.IsValid()) {
    secondPaneWidth_ = GetIntAttribute(secondPane, "width", 200);
    secondPaneHeight_ = GetIntAttribute(secondPane, "height", 200);
  }
  const xml::XmlElement columnStyle = element.GetChild("ColumnStyle");
  if (columnStyle.IsValid()) columnStyleFlat_ = columnStyle.GetAttributeBool("flat", false);
  const xml::XmlElement wizard = element.GetChild("wizard");
  if (wizard.IsValid()) wizardAeroStyleAllowed_ = wizard.GetAttributeBool("aeroStyleAllowed", true);
  return true;
}

bool OptionsView::Save(const xml::XmlElement& parent) const {
  xml::XmlElement section = AppendSectionElement(parent);
  if (!section.IsValid()) return true;
  SetTextAttribute(section.AppendChild("skin"), "name", skin_.fileName);
  SetUnsignedAttribute(section.AppendChild("tree"), "width", treeWidth_);
  const xml::XmlElement toolbar = section.AppendChild("toolbar");
  SetFlagAttribute(toolbar, "visible", toolbarVisible_);
  SetUnsignedAttribute(toolbar, "textPosition", toolbarTextPosition_);
  SetFlagAttribute(toolbar, "showToolsToolbar", toolsToolbarShown_);
  xml::XmlElement quickToolbar = section.AppendChild("quickToolbar");
  SetFlagAttribute(quickToolbar, "visible", quickToolbarVisible_);
  SetUnsignedAttribute(quickToolbar, "textPosition", quickToolbarTextPosition_);
  xml::XmlElement buttons = quickToolbar.AppendChild("buttons");
  for (const auto& [name, used] : *pluginsUsed_) {
    const xml::XmlElement button = buttons.AppendChild("button");
    SetTextAttribute(button, "plugins", name);
    SetFlagAttribute(button, "used", used != 0);
  }
  const xml::XmlElement window = section.AppendChild("window");
  SetUnsignedAttribute(window, "width", windowWidth_);
  SetUnsignedAttribute(window, "height", windowHeight_);
  SetSignedAttribute(window, "posx", windowPosX_);
  SetSignedAttribute(window, "posy", windowPosY_);
  SetTextAttribute(window, "maximize", windowMaximized_ ? "true" : "false");
  const xml::XmlElement pane = section.AppendChild("pane");
  SetUnsignedAttribute(pane, "width", paneWidth_);
  SetUnsignedAttribute(pane, "height", paneHeight_);
  const xml::XmlElement secondPane = section.AppendChild("secondpane");
  SetUnsignedAttribute(secondPane, "width", secondPaneWidth_);
  SetUnsignedAttribute(secondPane, "height", secondPaneHeight_);
  SetFlagAttribute(section.AppendChild("ColumnStyle"), "flat", columnStyleFlat_);
  SetFlagAttribute(section.AppendChild("wizard"), "aeroStyleAllowed", wizardAeroStyleAllowed_);
  return true;
}

void OptionsView::SetTreeWidth(int32_t width) {
  treeWidth_ = width;
  MarkChanged();
}

void OptionsView::SetWindowWidth(int32_t value) {
  windowWidth_ = value;
  MarkChanged();
}

void OptionsView::SetWindowHeight(int32_t value) {
  windowHeight_ = value;
  MarkChanged();
}

void OptionsView::SetWindowPosX(int32_t value) {
  windowPosX_ = value;
  MarkChanged();
}

void OptionsView::SetWindowPosY(int32_t value) {
  windowPosY_ = value;
  MarkChanged();
}

void OptionsView::SetWindowMaximized(bool maximized) {
  windowMaximized_ = maximized;
  MarkChanged();
}

void OptionsView::SetPaneWidth(int32_t value) {
  paneWidth_ = value;
  MarkChanged();
}

void OptionsView::SetPaneHeight(int32_t value) {
  paneHeight_ = value;
  MarkChanged();
}

void OptionsView::SetSecondPaneWidth(int32_t value) {
  secondPaneWidth_ = value;
  MarkChanged();
}

void OptionsView::SetSecondPaneHeight(int32_t value) {
  secondPaneHeight_ = value;
  MarkChanged();
}

void OptionsView::ResetSkin(const std::string& fileName) {
  MarkChanged();
  if (fileName.empty()) skin_ = SkinRegistryCard();
}

int32_t OptionsView::IsPluginUsed(const std::string& pluginName) const {
  const auto found = pluginsUsed_->find(pluginName);
  return found == pluginsUsed_->end() ? 0 : found->second;
}

void OptionsView::SetPluginUsed(const std::string& pluginName, int32_t used) {
  const auto found = pluginsUsed_->find(pluginName);
  if (found != pluginsUsed_->end()) found->second = used;
}

void OptionsView::ResetPluginsUsed() {
  SharedPtr<PluginTable> table(new PluginTable);
  if (loadedPlugins_) {
    for (const LoadedPlugin& plugin : loadedPlugins_()) {
      if (HasNoButton(plugin)) continue;
      (*table)[plugin.name] = IsUsedByDefault(plugin) ? 1 : 0;
    }
  }
  pluginsUsed_ = table;
}
