/*
 * Builds a dialog's tool bar from a table of buttons and later refreshes the button states from
 * the same kind of table. Icons are registered under their resource numbers, which the buttons
 * then use as image ids.
 */
#include "console/pages/controls/dialog_tool_bar.h"

#include "console/services/localization/localization_manager.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/window/window.h"

namespace {
constexpr int kIconSize = 32;
}

std::unique_ptr<ui::ToolBar> CreateDialogToolBar(ui::Window& dialog, int id, std::span<const DialogToolBarButton> buttons,
                                                 ui::ImageManager& images) {
  // The images are stored before the bar is built, so each button's icon id is already filled when
  // AddButton names it.
  for (const DialogToolBarButton& button : buttons) {
    images.SetIcon(button.icon, ui::ResourceIcons().Get(button.icon, kIconSize));
  }
  auto bar = std::make_unique<ui::ToolBar>();
  bar->CreateIn(&dialog, id, ui::Rect::FromSize(0, 0, dialog.GetClientSize().width, kDialogToolBarHeight), &images);
  bar->SetIconSize(kIconSize);
  bar->SetTextBelowIcons(true);
  for (const DialogToolBarButton& button : buttons) {
    bar->AddButton(button.command, GetLocalizationManager().GetText(button.caption), button.icon,
                   ui::ButtonStyle::kIconAndCaption);
  }
  return bar;
}

void UpdateDialogToolBar(ui::ToolBar& bar, std::span<const DialogToolBarButton> buttons,
                         const std::function<void(ui::CommandUpdate&)>& decide) {
  for (const DialogToolBarButton& button : buttons) {
    // Each button gets a fresh update object, so no state carries over from the one before.
    // `decide` must hold a callable, as calling an empty std::function throws.
    ui::CommandUpdate update(button.command);
    decide(update);
    bar.ApplyUpdate(update);
  }
}
