#include "console/controller/wait_dialogs/wait_look.h"

#include <optional>
#include <span>

#include "console/model/configuration_manager.h"
#include "console/services/options/options_view.h"
#include "platform/os/resources.h"
#include "platform/ui/controls/animated_picture.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/frame/theme_colors.h"
#include "platform/ui/markup/escape.h"

namespace wait_look {
namespace {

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

ui::Color FrameColour(bool outer) {
  switch (ui::GetCommandBarsTheme()) {
    case ui::bar_theme::kConsole:
    case ui::bar_theme::kClassic: return ui::GetThemeColor(outer ? ui::theme_color::kShadow : ui::theme_color::kHighlight);
    case ui::bar_theme::kBlue: return ui::GetThemeColor(ui::theme_color::kBlueFrame);
    case ui::bar_theme::kDark: return ui::GetThemeColor(ui::theme_color::kDarkFrame);
    default: return ui::GetThemeColor(ui::theme_color::kPlainFrame);
  }
}

void ApplyFlatLook(ui::Dialog& dialog) {
  dialog.SetFrameColor(FrameColour(true));
  dialog.SetBackgroundColor(ui::Color{0xFF, 0xFF, 0xFF});
}

}  // namespace wait_look
