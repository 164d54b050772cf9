/*
 * Turns the selected item's context menu into a row of icons and links. Render asks the item for
 * its menu, keeps the entries that can run and writes each command number as the tag of its icon
 * and its link. A click brings that tag back to OnActionClick, which builds the list again, runs
 * the matching command on the item and lets the pane render anew. Both steps share UsableEntries,
 * so what can be clicked and what can run follow the same rule.
 */
#include "console/shell/panes/console_contex_menu_pane.h"

#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/shell/controls/device_removal.h"
#include "console/shell/panes/pane_markup.h"
#include "foundation/text/format_text.h"
#include "foundation/text/number_text.h"
#include "platform/ui/images/image.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/markup/escape.h"
#include "platform/ui/menu/menu.h"

namespace {

// The caption is copied, since the menu it comes from lives only as long as the call that collects
// the entries.
struct UsableEntry {
  unsigned command;
  std::string caption;
};

// The entries of the item's menu that can run now, in menu order.
std::vector<UsableEntry> UsableEntries(SnapinItem& item) {
  ui::Menu menu;
  std::vector<UsableEntry> entries;
  // The item puts its commands in a popup at position 0 of the menu; an item that fills nothing,
  // or has no popup there, gives an empty list.
  if (!item.FillContextMenu(menu, 0) || menu.GetItemCount() == 0) return entries;
  const ui::Menu* popup = menu.GetSubMenu(0);
  if (popup == nullptr) return entries;
  for (int position = 0; position < popup->GetItemCount(); ++position) {
    const int id = popup->GetItemId(position);
    // Skips positions without a positive command id, then disabled commands. Zero therefore never
    // names a usable entry, and OnActionClick can use it for "no command".
    if (id <= 0 || !popup->IsEnabledById(id)) continue;
    const std::string caption = popup->GetCaption(position);
    if (!caption.empty()) entries.push_back({static_cast<unsigned>(id), caption});
  }
  return entries;
}

ui::Image CommandIcon(const SnapinItem& item, unsigned command) {
  // The item's own icon wins; the controller's shared one is used only when the item has none. The
  // result may still be null.
  ui::Image icon = item.GetContextMenuIcon(command);
  if (icon.IsNull()) {
    if (const ConsoleFrontController* controller = GetFrontController()) {
      if (const ui::Image* shared = controller->GetCommandIcon(command)) icon = *shared;
    }
  }
  return icon;
}

}  // namespace

ConsoleContexMenuPane::ConsoleContexMenuPane() : images_(std::make_unique<ui::ImageManager>()) {
  // The markup context gets a plain pointer, while the pane keeps ownership of the image manager.
  context().SetImageManager(images_.get());
}

// The window goes first, while images_ still exists; members are released only after this body.
ConsoleContexMenuPane::~ConsoleContexMenuPane() { Destroy(); }

bool ConsoleContexMenuPane::Create(ui::Window* parent, int id, const ui::Rect& rect, uint32_t style) {
  if (!MarkupStatic::Create(parent, id, rect, style)) return false;
  // One handler serves both the link and the icon, as both carry the command number in their tag.
  // The event is marked handled only when a command ran.
  const ui::markup::EventHandler click = [this](ui::markup::Element& sender, ui::markup::EventArgs& args) {
    // A declined removal leaves the pane as it is.
    if (!OnActionClick(sender.tag())) return;
    args.handled = true;
    Render();
  };
  context().AddHandler(ui::markup::MarkupEvent::kHyperlinkClick, click);
  context().SetNamedHandler("OnClickByIcon", click);
  return true;
}

void ConsoleContexMenuPane::Render() {
  if (!IsCreated()) return;
  // Makes the pane visible again after an earlier rendering without an item hid it. An item
  // without usable entries leaves the pane shown but empty.
  Show(true);
  if (item_.Get() == nullptr) {
    Show(false);
    return;
  }
  const std::vector<UsableEntry> entries = UsableEntries(*item_);
  std::string markup;
  if (!entries.empty()) {
    markup.append(FormatText("<StackPanel HorizontalAlignment='left' Margin='16,0,0,0' TextBlock.FontFamily='%s' "
                             "TextBlock.FontSize='12'><WrapPanel >",
                             PaneFontName().c_str()));
    for (const UsableEntry& entry : entries) {
      const ui::Image icon = CommandIcon(*item_, entry.command);
      // The icon is registered under the command number, which is also the image's Source below:
      // command 42 is stored as 42 and drawn from '42'. This has to precede SetMarkupText.
      if (!icon.IsNull()) images_->SetIcon(entry.command, icon);
      const std::string tag = UIntToString(entry.command);
      markup.append(
          "<Grid VerticalAlignment='Center'><Grid.ColumnDefinitions><ColumnDefinition Width='Auto'/><ColumnDefinition "
          "Width='Auto'/><ColumnDefinition/></Grid.ColumnDefinitions><StackPanel Grid.Column='0'>");
      markup.append(FormatText("<Image Margin='0,2,0,0' Cursor='Hand' MouseLeftButtonDown='OnClickByIcon' Tag='%s' "
                               "Source='%u'></Image>",
                               tag.c_str(), entry.command));
      markup.append("</StackPanel ><StackPanel Grid.Column='1'>");
      markup.append(FormatText("<TextBlock Margin='3,1,20,0' TextWrapping='Wrap' FontSize='14' FontWeight='Normal'>"
                               "<Hyperlink Foreground='#0045AA' Tag='%s'>%s</Hyperlink></TextBlock>",
                               tag.c_str(), ui::markup::EscapeText(entry.caption).c_str()));
      markup.append("</StackPanel ></Grid>");
    }
    markup.append("</WrapPanel></StackPanel>");
  }
  SetMarkupText(markup);
}

bool ConsoleContexMenuPane::OnActionClick(const std::string& tag) {
  if (tag.empty() || item_.Get() == nullptr) return false;
  // Keep the item while its command runs: the command may change what the page shows.
  const SharedPtr<SnapinItem> item = item_;
  unsigned command = 0;
  // The menu is read afresh, so a link whose command has been disabled or removed since the last
  // rendering does nothing.
  for (const UsableEntry& entry : UsableEntries(*item)) {
    if (UIntToString(entry.command) == tag) command = entry.command;
  }
  if (command == 0) return false;
  if (item->GetDevice().Get() != nullptr && IsDeviceRemovalCommand(command)) {
    const SharedPtr<Connection>& connection = item->GetConnection();
    // The answer replaces the command: it may be another removal command than the one clicked, or
    // 0 when the user declines. Without a connection the server name is passed as an empty text.
    command = AskDeviceRemoval(*item->GetDevice(), command, command,
                               connection.Get() != nullptr ? connection->GetHostID().GetValueText() : std::string());
    if (command == 0) return false;
  }
  item->ExecuteCommand(command);
  return true;
}
