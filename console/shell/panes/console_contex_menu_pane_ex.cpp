/*
 * Builds a strip of icon-and-link actions as markup text and leads clicks back to the page by
 * command id. The page adds its actions, sets a click handler and calls Render once the window
 * exists; a later change to the list or to an action is drawn only by another Render. The command
 * id ties the steps together: it numbers the picture in the image manager, is the Tag of icon and
 * link, and finds the action again on a click. That search reads the current list, so an action
 * disabled since the last Render no longer runs.
 */
#include "console/shell/panes/console_contex_menu_pane_ex.h"

#include <utility>

#include "console/controller/console_front_controller.h"
#include "console/shell/panes/pane_markup.h"
#include "foundation/text/format_text.h"
#include "foundation/text/number_text.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/markup/escape.h"

ConsoleContexMenuPaneEx::ConsoleContexMenuPaneEx() : images_(std::make_unique<ui::ImageManager>()) {
  // The context gets a plain pointer; the pane stays the owner of the image manager.
  context().SetImageManager(images_.get());
}

// Destroys the window here because images_ and actions_ are gone by the time the base class's
// destructor runs.
ConsoleContexMenuPaneEx::~ConsoleContexMenuPaneEx() { Destroy(); }

void ConsoleContexMenuPaneEx::AddAction(std::shared_ptr<Action> action) {
  // Null is dropped here, so the loops over actions_ can dereference without a check. A caller
  // that keeps its pointer can still change the action afterwards.
  if (action != nullptr) actions_.push_back(std::move(action));
}

// Compares text with text, so a tag such as "07" does not match command 7. With duplicate ids the
// first enabled action is found. The pointer is good only while the list holds the action.
const ConsoleContexMenuPaneEx::Action* ConsoleContexMenuPaneEx::FindEnabled(const std::string& tag) const {
  for (const auto& action : actions_) {
    if (action->enabled && UIntToString(action->commandId) == tag) return action.get();
  }
  return nullptr;
}

void ConsoleContexMenuPaneEx::SetActionClickHandler(std::function<void(unsigned)> handler) {
  const ui::markup::EventHandler click = [this, handler = std::move(handler)](ui::markup::Element& sender,
                                                                              ui::markup::EventArgs& args) {
    const Action* action = FindEnabled(sender.tag());
    if (action == nullptr) return;
    // Set only for a matched action; any other click stays unhandled.
    args.handled = true;
    handler(action->commandId);
  };
  // Links raise the context's hyperlink event, while icons name their handler in the markup, so
  // one function is registered twice. The name below must equal the one Render writes.
  context().AddHandler(ui::markup::MarkupEvent::kHyperlinkClick, click);
  context().SetNamedHandler("OnClickByIcon", click);
}

namespace {
// The widest a link's caption is drawn before it is trimmed: wide enough for the clustered
// storage page's captions in this platform's fonts ("Connect Storage on the Servers" takes 232
// pixels at 14), which a 200-pixel column cut short.
constexpr int kCaptionMaxWidth = 260;
}  // namespace

void ConsoleContexMenuPaneEx::Render() {
  if (!IsCreated()) return;
  std::string markup = FormatText(
      "<Page><Page.Resources><Style x:Key='{x:Type Hyperlink}' TargetType='Hyperlink'><Setter Property='TextDecorations' "
      "Value=''/><Style.Triggers><Trigger Property='IsMouseOver' Value='True'><Trigger.Setters><Setter "
      "Property='TextDecorations' Value='Underline'/></Trigger.Setters></Trigger></Style.Triggers></Style>"
      "</Page.Resources><Border Padding='10,10,10,10' BorderThickness='0' BorderBrush='#%s'><WrapPanel "
      "Orientation='%s' TextBlock.FontFamily='%s' TextBlock.FontSize='14'>",
      "B4B4B4", vertical_ ? "Vertical" : "Horizontal", PaneFontName().c_str());
  for (const auto& action : actions_) {
    const unsigned command = action->commandId;
    ui::Image icon = action->icon;
    // The action's own picture comes first, then the controller's for the same command. With
    // neither, nothing is stored, though the markup still names the number.
    if (icon.IsNull()) {
      if (const ConsoleFrontController* controller = GetFrontController()) {
        if (const ui::Image* shared = controller->GetCommandIcon(command)) icon = *shared;
      }
    }
    if (!icon.IsNull()) images_->SetIcon(command, icon);
    const std::string tag = UIntToString(command);
    const std::string toolTip = ui::markup::EscapeText(action->toolTip);
    const std::string caption = ui::markup::EscapeText(action->caption);
    if (action->enabled) {
      markup.append(FormatText(
          "<StackPanel Orientation='Horizontal' Margin='2,%d,15,%d'><Image Margin='0,2,2,0' Source='%d' Cursor='Hand' "
          "MouseLeftButtonDown='OnClickByIcon' Tag='%s'/><TextBlock HorizontalAlignment='Left' FontSize='14' "
          "MaxWidth='%d' TextTrimming='CharacterEllipsis'><Hyperlink ToolTip='%s' FontSize='14' Foreground='#%s' "
          "Tag='%s'>%s</Hyperlink></TextBlock></StackPanel>",
          3, 3, static_cast<int>(command), tag.c_str(), kCaptionMaxWidth, toolTip.c_str(), "0045AA", tag.c_str(), caption.c_str()));
    } else {
      // A disabled action's icon names no handler: a click on it runs nothing.
      markup.append(FormatText(
          "<StackPanel Orientation='Horizontal' Margin='2,%d,15,%d'><Image Margin='0,2,2,0' Source='%d' Tag='%s'/>"
          "<TextBlock  MaxWidth='%d' ToolTip='%s' Foreground='#%s'  HorizontalAlignment='Left' FontSize='14' "
          "TextTrimming='CharacterEllipsis'>%s</TextBlock></StackPanel>",
          3, 3, static_cast<int>(command), tag.c_str(), kCaptionMaxWidth, toolTip.c_str(), "808080", caption.c_str()));
    }
  }
  markup.append("</WrapPanel></Border></Page>");
  SetMarkupText(markup);
}
