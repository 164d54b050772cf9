/*
 * Lays a skin file's colours over the application's palette and remembers them in one process-wide
 * record. LoadSkin reads the file before it changes anything, so a failure leaves both palette and
 * record alone; UnloadSkin puts back the palette saved before the first skin. SkinColorOf searches
 * the record, not the palette, because some skin names have no palette role.
 */
#include "platform/ui/app/skin.h"

#include <QApplication>
#include <QPalette>

#include <utility>
#include <vector>

#include "platform/ui/xml_resources/skin_file.h"

namespace ui {
namespace {

struct LoadedSkin {
  std::string path;
  std::vector<SkinColor> colors;
  // The application's palette before the first skin.
  std::optional<QPalette> own;
};

LoadedSkin& Loaded() {
  static LoadedSkin skin;
  return skin;
}

// The palette roles a skin colour names; the command bars' names have none.
std::optional<QPalette::ColorRole> RoleOf(const std::string& name) {
  static const std::pair<const char*, QPalette::ColorRole> kRoles[] = {
      {"Window", QPalette::Window},         {"WindowText", QPalette::WindowText},
      {"Base", QPalette::Base},             {"AlternateBase", QPalette::AlternateBase},
      {"Text", QPalette::Text},             {"Button", QPalette::Button},
      {"ButtonText", QPalette::ButtonText}, {"Highlight", QPalette::Highlight},
      {"HighlightedText", QPalette::HighlightedText}, {"ToolTipBase", QPalette::ToolTipBase},
      {"ToolTipText", QPalette::ToolTipText}};
  for (const auto& [role_name, role] : kRoles) {
    if (name == role_name) return role;
  }
  return std::nullopt;
}

}  // namespace

bool LoadSkin(const std::string& path) {
  std::optional<SkinFile> skin = ReadSkinFile(path);
  if (!skin || qApp == nullptr) return false;
  LoadedSkin& loaded = Loaded();
  // Saved once and kept even by UnloadSkin; saving at each load would take an earlier skin's
  // palette for the application's own.
  if (!loaded.own) loaded.own = QApplication::palette();
  // Starting from the own palette keeps a role that only the previous skin coloured from showing
  // through the new one.
  QPalette palette = *loaded.own;
  for (const SkinColor& color : skin->colors) {
    const std::optional<QPalette::ColorRole> role = RoleOf(color.name);
    if (!role) continue;
    // The colour is packed as 0xRRGGBB: 0x204060 gives red 0x20, green 0x40 and blue 0x60.
    const QColor value(static_cast<int>((color.rgb >> 16) & 0xFF), static_cast<int>((color.rgb >> 8) & 0xFF),
                       static_cast<int>(color.rgb & 0xFF));
    palette.setColor(QPalette::Active, *role, value);
    palette.setColor(QPalette::Inactive, *role, value);
    // Disabled texts keep the style's greyed colours; backgrounds follow the skin.
    const bool text = *role == QPalette::WindowText || *role == QPalette::Text || *role == QPalette::ButtonText;
    // HighlightedText and ToolTipText are not among the three exceptions, so they take the skin's
    // colour when disabled too.
    if (!text) palette.setColor(QPalette::Disabled, *role, value);
  }
  QApplication::setPalette(palette);
  loaded.path = path;
  loaded.colors = std::move(skin->colors);
  return true;
}

void UnloadSkin() {
  LoadedSkin& loaded = Loaded();
  if (loaded.own && qApp != nullptr) QApplication::setPalette(*loaded.own);
  loaded.path.clear();
  loaded.colors.clear();
}

// Refers to the live record, so the text changes with the next LoadSkin or UnloadSkin.
const std::string& LoadedSkinPath() { return Loaded().path; }

std::optional<Color> SkinColorOf(std::string_view name) {
  for (const SkinColor& color : Loaded().colors) {
    if (color.name == name) {
      // The narrowing casts keep the low byte, so no mask is needed: 0x204060 >> 8 is 0x2040,
      // which becomes 0x40.
      return Color{static_cast<uint8_t>(color.rgb >> 16), static_cast<uint8_t>(color.rgb >> 8), static_cast<uint8_t>(color.rgb)};
    }
  }
  return std::nullopt;
}

Color WindowColor() {
  if (const std::optional<Color> skinned = SkinColorOf("Base")) return *skinned;
  if (qApp == nullptr) return {255, 255, 255};
  const QColor base = QApplication::palette().color(QPalette::Active, QPalette::Base);
  return {static_cast<uint8_t>(base.red()), static_cast<uint8_t>(base.green()), static_cast<uint8_t>(base.blue())};
}

}  // namespace ui
