#pragma once

// The colours of a skin file. A skin is a visual-style file (visual_style.h) whose "colors"
// section gives the colours of the windows' roles, each as six hexadecimal digits, red first:
//
//   <visualStyle>
//     <documentation><property name="DisplayName">Slate</property></documentation>
//     <colors>
//       <color name="Window" value="#DDE3EA"/>
//       <color name="Highlight" value="#3A6EA5"/>
//     </colors>
//   </visualStyle>
//
// Names (kSkinColorNames) compare case-sensitively; a role the file leaves out keeps the
// program's own colour.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ui {

inline constexpr std::array<const char*, 16> kSkinColorNames = {
    "Window",     "WindowText", "Base",      "AlternateBase", "Text",     "Button",    "ButtonText", "Highlight",
    "HighlightedText", "ToolTipBase", "ToolTipText", "Bars", "BarText", "BarFrame", "Popup", "PopupFrame"};

// The largest skin file read; a larger one is refused unread.
inline constexpr int64_t kMaxSkinFileBytes = 256 * 1024;

struct SkinColor {
  std::string name;  // one of kSkinColorNames
  uint32_t rgb = 0;  // 0xRRGGBB
};

struct SkinFile {
  std::string display_name;
  std::vector<SkinColor> colors;  // in the file's order, each name once
};

// Reads the skin at `path`. Nothing, with the reason in `error` (when given), for a file that
// cannot be read, is larger than kMaxSkinFileBytes, declares a document type, is no
// well-formed visual style, names an
// unknown or repeated colour, gives a value that is not "#RRGGBB", or gives no colour at all.
// Any thread.
std::optional<SkinFile> ReadSkinFile(const std::string& path, std::string* error = nullptr);

}  // namespace ui
