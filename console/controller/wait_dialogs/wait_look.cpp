#include "console/controller/wait_dialogs/wait_look.h"

#include <atomic>
#include <optional>
#include <span>

#include "console/model/configuration_manager.h"
#include "console/services/options/options_view.h"
#include "platform/os/resources.h"
#include "platform/ui/controls/animated_picture.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/markup/escape.h"

namespace wait_look {
namespace {

std::atomic<int> commandBarsTheme{0};

// The kit's colours that the flat frame takes, by their numbers in its colour table.
ui::Color KitColour(int index) {
  switch (index) {
    case 16: return {0xA0, 0xA0, 0xA0};  // three-dimensional shadow
    case 20: return {0xFF, 0xFF, 0xFF};  // three-dimensional highlight
    case 54: return {0x00, 0x2D, 0x96};  // the blue theme's frame
    case 57: return {0x3B, 0x5A, 0x82};  // the dark theme's frame
    default: return {0x6D, 0x6D, 0x6D};  // 52: the plain themes' frame
  }
}

}  // namespace

std::string MarkupLines(std::string_view text) {
  std::string markup;
  size_t start = 0;
  for (size_t tilde = text.find('~'); tilde != std::string_view::npos; tilde = text.find('~', start)) {
    markup += ui::markup::EscapeText(text.substr(start, tilde - start));
    markup += "<LineBreak/>";
    start = tilde + 1;
  }
  return markup + ui::markup::EscapeText(text.substr(start));
}

std::string TextBlock(std::string_view body, bool bold) {
  const std::string font = GetConfigurationManager().GetViewOptions().GetFontName();
  return std::string("<TextBlock Margin='10,0,0,0' FontSize='12' FontFamily='")
      .append(ui::markup::EscapeText(font))
      .append(bold ? "' FontWeight='Bold" : "")
      .append("' VerticalAlignment='Center'>")
      .append(body)
      .append("</TextBlock>");
}

std::string WaitTextMarkup(std::string_view text, bool bold) {
  return TextBlock(MarkupLines(text), bold);
}

bool StartBusyAnimation(ui::AnimatedPicture* picture) {
  if (picture == nullptr) return false;
  const std::optional<std::string_view> bytes =
      os::FindProgramResource(kGifResourceType, kBusyAnimation);
  if (!bytes) {
    picture->UnLoad();
    return false;
  }
  if (!picture->Load(std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()))) {
    return false;
  }
  return picture->Draw();
}

void SetCommandBarsTheme(int theme) { commandBarsTheme.store(theme); }

int GetCommandBarsTheme() { return commandBarsTheme.load(); }

ui::Color FrameColour(bool outer) {
  switch (GetCommandBarsTheme()) {
    case 0:
    case 1: return KitColour(outer ? 16 : 20);
    case 2: return KitColour(54);
    case 3: return KitColour(57);
    default: return KitColour(52);
  }
}

void ApplyFlatLook(ui::Dialog& dialog) {
  dialog.SetFrameColor(FrameColour(true));
  dialog.SetBackgroundColor(ui::Color{0xFF, 0xFF, 0xFF});
}

}  // namespace wait_look
