#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "console/services/options/base_configuration_options.h"
#include "console/services/options/loaded_plugins.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/controls/header_style.h"
#include "platform/ui/window/color.h"

// One skin of the styles folder.
struct SkinRegistryCard {
  std::string fileName;  // with its extension, without folder
  std::string displayName;
};

// A colour in the platform's colour-reference layout: red in the low byte, then green, then
// blue (0x8C0000 is red 0, green 0, blue 140).
using ColorRef = uint32_t;

// The colour a colour reference stands for.
inline ui::Color FromColorRef(ColorRef color) {
  return ui::Color{static_cast<uint8_t>(color & 0xFF), static_cast<uint8_t>((color >> 8) & 0xFF),
                   static_cast<uint8_t>((color >> 16) & 0xFF)};
}

// The sizes of the server configuration page's controls and markup texts.
class HostConfigurationPageOptions {
 public:
  virtual ~HostConfigurationPageOptions() = default;
  int32_t GetControlWidth() const { return 350; }
  int32_t GetCaptionTextSize() const { return 12; }
  int32_t GetHeaderTextSize() const { return 14; }
};

// The description of a font as the platform creates it, in the platform's logical-font terms.
struct LogicalFont {
  int32_t height = 0;
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 0;  // 400 normal, 600 semibold, 700 bold
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  uint8_t charSet = 1;         // the default character set
  uint8_t outPrecision = 0;    // default precision
  uint8_t clipPrecision = 0;   // default clipping
  uint8_t quality = 0;         // default quality
  uint8_t pitchAndFamily = 0;  // default pitch and family
  std::string faceName;
};

// The access-rules page's font for its rule rows; none until the view section's defaults make
// it.
class ACLPageOptions {
 public:
  virtual ~ACLPageOptions() = default;
  const LogicalFont& GetFont() const { return font_; }
  bool HasFont() const { return hasFont_; }
  void SetFont(const LogicalFont& font) {
    font_ = font;
    hasFont_ = true;
  }

 private:
  LogicalFont font_;
  bool hasFont_ = false;
};

// The view section (element "view"): the main window's geometry, the panes' sizes, the toolbars,
// the skin, the quick toolbar's plug-in buttons, the column style of lists and the wizard style;
// and the console's appearance constants (colours, sizes, fonts), which are never written.
//
// The console always starts without a skin: the skin kept in the file is not taken back.
class OptionsView : public BaseConfigurationOptions {
 public:
  static constexpr const char* kSkinPattern = "*.cjstyles";

  // `stylesFolder` is where the skins are listed from (ending with a separator).
  explicit OptionsView(std::string stylesFolder);

  std::string GetSectionName() const override { return "view"; }
  bool Load(const xml::XmlElement& element) override;
  bool Save(const xml::XmlElement& parent) const override;
  void SetDefaults() override;
  // SetDefaults and the listing of the styles folder's skins, once.
  void EnsureDefaults() override;

  int32_t GetTreeWidth() const { return treeWidth_; }
  void SetTreeWidth(int32_t width);
  bool IsToolbarVisible() const { return toolbarVisible_; }
  int32_t GetToolbarTextPosition() const { return toolbarTextPosition_; }
  void SetToolbarTextPosition(int32_t position) { toolbarTextPosition_ = position; }
  bool IsToolsToolbarShown() const { return toolsToolbarShown_; }
  void SetToolsToolbarShown(bool shown) { toolsToolbarShown_ = shown; }
  bool IsColumnStyleFlat() const { return columnStyleFlat_; }
  void SetColumnStyleFlat(bool flat) { columnStyleFlat_ = flat; }
  // The header look of the console's report lists: the kit's flat one when the option asks for
  // flat columns, the explorer one otherwise.
  ui::HeaderStyle GetReportHeaderStyle() const {
    return columnStyleFlat_ ? ui::HeaderStyle::kFlat : ui::HeaderStyle::kExplorer;
  }

  // The window and pane setters mark the section changed.
  int32_t GetWindowWidth() const { return windowWidth_; }
  void SetWindowWidth(int32_t value);
  int32_t GetWindowHeight() const { return windowHeight_; }
  void SetWindowHeight(int32_t value);
  int32_t GetWindowPosX() const { return windowPosX_; }
  void SetWindowPosX(int32_t value);
  int32_t GetWindowPosY() const { return windowPosY_; }
  void SetWindowPosY(int32_t value);
  bool IsWindowMaximized() const { return windowMaximized_; }
  void SetWindowMaximized(bool maximized);
  int32_t GetPaneWidth() const { return paneWidth_; }
  void SetPaneWidth(int32_t value);
  int32_t GetPaneHeight() const { return paneHeight_; }
  void SetPaneHeight(int32_t value);
  int32_t GetSecondPaneWidth() const { return secondPaneWidth_; }
  void SetSecondPaneWidth(int32_t value);
  int32_t GetSecondPaneHeight() const { return secondPaneHeight_; }
  void SetSecondPaneHeight(int32_t value);

  const std::vector<SkinRegistryCard>& GetSkins() const { return skins_; }
  // The file name of the skin in use; empty for none.
  const std::string& GetSkin() const { return skin_.fileName; }
  void SetSkin(const SkinRegistryCard& skin) { skin_ = skin; }
  // Marks the section changed; an empty text drops the skin, any other text changes nothing.
  void ResetSkin(const std::string& fileName);
  bool HasNoSkin() const { return skin_.fileName.empty(); }

  bool IsQuickToolbarVisible() const { return quickToolbarVisible_; }
  void SetQuickToolbarVisible(bool visible) { quickToolbarVisible_ = visible; }
  int32_t GetQuickToolbarTextPosition() const { return quickToolbarTextPosition_; }
  void SetQuickToolbarTextPosition(int32_t position) { quickToolbarTextPosition_ = position; }

  // The flag stored for the plug-in; 0 for a plug-in not in the table.
  int32_t IsPluginUsed(const std::string& pluginName) const;
  // Changes the flag of a plug-in already in the table; other names are ignored.
  void SetPluginUsed(const std::string& pluginName, int32_t used);
  // Builds a new table of the loaded plug-ins (holders of the old table keep it): every plug-in
  // but the unknown and the backup ones, used by default when it is one of the device plug-ins
  // that most servers carry.
  void ResetPluginsUsed();
  // The table of plug-in names and flags, shared: a later ResetPluginsUsed leaves it as it is.
  SharedPtr<std::map<std::string, int32_t>> GetPluginsUsed() const { return pluginsUsed_; }
  // Where ResetPluginsUsed takes the loaded plug-ins from.
  void SetLoadedPluginsSource(LoadedPluginsSource source) { loadedPlugins_ = std::move(source); }

  bool IsWizardAeroStyleAllowed() const { return wizardAeroStyleAllowed_; }
  void SetWizardAeroStyleAllowed(bool allowed) { wizardAeroStyleAllowed_ = allowed; }

  int32_t GetHeaderAreaHeight() const { return 40; }
  ColorRef GetPropertiesPaneBorderColor() const { return 0xB4B4B4; }
  ColorRef GetControlFrameColor() const { return controlFrameColor_; }
  ColorRef GetListBackgroundColor() const { return 0xF5F5F5; }
  ColorRef GetActionsPaneColor() const { return 0xFFD6C3; }
  ColorRef GetPageBackgroundColor() const { return 0xFFFFFF; }
  ColorRef GetPageFrameColor() const { return 0xB4B4B4; }
  int32_t GetPageFrameWidth() const { return 1; }
  ColorRef GetMarkupBlack() const { return 0x000000; }
  ColorRef GetMarkupDarkBlue() const { return 0x8C0000; }
  ColorRef GetMarkupBlue() const { return 0xC80000; }
  ColorRef GetMarkupWhite() const { return 0xFFFFFF; }
  ColorRef GetMarkupGrey() const { return 0xB4B4B4; }
  // The face of every markup text and default font of the console.
  std::string GetFontName() const { return "Segoe UI"; }
  const HostConfigurationPageOptions& GetHostConfigurationPageOptions() const {
    return hostConfigurationPage_;
  }
  const ACLPageOptions& GetACLPageOptions() const { return aclPage_; }

 private:
  void ScanSkins();

  std::string stylesFolder_;
  int32_t treeWidth_ = 100;
  bool toolbarVisible_ = true;
  int32_t toolbarTextPosition_ = 4;
  bool toolsToolbarShown_ = false;
  bool columnStyleFlat_ = false;
  int32_t windowWidth_ = 300;
  int32_t windowHeight_ = 300;
  int32_t windowPosX_ = 20;
  int32_t windowPosY_ = 20;
  bool windowMaximized_ = false;
  int32_t paneWidth_ = 200;
  int32_t paneHeight_ = 400;
  int32_t secondPaneWidth_ = 200;
  int32_t secondPaneHeight_ = 200;
  std::vector<SkinRegistryCard> skins_;
  SkinRegistryCard skin_;
  ColorRef controlFrameColor_ = 0xB4B4B4;
  HostConfigurationPageOptions hostConfigurationPage_;
  ACLPageOptions aclPage_;
  bool quickToolbarVisible_ = false;
  int32_t quickToolbarTextPosition_ = 3;
  SharedPtr<std::map<std::string, int32_t>> pluginsUsed_;
  LoadedPluginsSource loadedPlugins_;
  bool wizardAeroStyleAllowed_ = true;
};
