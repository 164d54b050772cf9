/*
 * Renders a list of task links as one markup text and keeps track of which task is highlighted.
 * Actions are added with message keys, get their texts in Localize and appear on screen through
 * Render, which rebuilds the whole markup. SelectAction and SetActionShown instead change the
 * rendered elements in place, finding them by the action id that Render wrote as their name.
 * BeginUpdate holds rendering back until EndUpdate.
 */
#include "console/shell/panes/console_actions_pane.h"

#include <algorithm>
#include <utility>

#include "console/shell/panes/pane_markup.h"
#include "foundation/text/format_text.h"
#include "foundation/text/number_text.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/markup/escape.h"
#include "platform/ui/markup/types.h"

namespace {

// A Windows colour value (0x00BBGGRR) with `alpha` as a markup colour.
ui::markup::Color32 BrushColour(uint32_t colour, uint8_t alpha) {
  // The default highlight 0xFFD6C3 gives red 0xC3, green 0xD6 and blue 0xFF; the top byte of
  // `colour` is ignored in favour of `alpha`.
  return {alpha, static_cast<uint8_t>(colour & 0xFF), static_cast<uint8_t>((colour >> 8) & 0xFF),
          static_cast<uint8_t>((colour >> 16) & 0xFF)};
}

}  // namespace

bool ConsoleActionsPane::Create(const std::string& titleKey, uint32_t style, const ui::Rect& rect, ui::Window* parent,
                                int id) {
  titleKey_ = titleKey;
  return MarkupStatic::Create(parent, id, rect, style);
}

// The caption and description stay empty until the next Localize, so an action added after it
// needs another call.
void ConsoleActionsPane::AddAction(const std::string& captionKey, const std::string& descriptionKey, unsigned id,
                                   unsigned image) {
  auto action = std::make_shared<Action>();
  action->captionKey = captionKey;
  action->descriptionKey = descriptionKey;
  action->id = id;
  action->image = image;
  actions_.push_back(std::move(action));
  // The position just filled: the third action gets 2. Positions stay right because actions are
  // only appended or cleared all together. With a repeated id, lookups find the last one added.
  index_[id] = actions_.size() - 1;
}

// The selection is left alone here; the next Render drops it when no drawn action has that id.
void ConsoleActionsPane::RemoveAllActions() {
  actions_.clear();
  index_.clear();
}

std::shared_ptr<ConsoleActionsPane::Action> ConsoleActionsPane::GetAction(unsigned id) const {
  const auto found = index_.find(id);
  return found != index_.end() ? actions_[found->second] : nullptr;
}

std::string ConsoleActionsPane::GetActionCaption(unsigned id) const {
  const std::shared_ptr<Action> action = GetAction(id);
  return action != nullptr ? action->caption : std::string();
}

void ConsoleActionsPane::SetActionIncluded(unsigned id, bool included) {
  if (const std::shared_ptr<Action> action = GetAction(id)) action->included = included;
}

void ConsoleActionsPane::SetActionShown(unsigned id, bool shown) {
  const std::shared_ptr<Action> action = GetAction(id);
  if (action == nullptr) return;
  action->shown = shown;
  ui::markup::Element* root = GetMarkupElement();
  // Before the first rendering there is no element to change, and only the flag is kept.
  if (root == nullptr) return;
  const auto visibility = shown ? ui::markup::Visibility::kVisible : ui::markup::Visibility::kCollapsed;
  if (ui::markup::Element* element = root->FindName(UIntToString(id))) element->SetVisibility(visibility);
  if (ui::markup::Element* description = root->FindName(UIntToString(id) + "_descr")) {
    description->SetVisibility(visibility);
    Refresh();
  }
}

bool ConsoleActionsPane::SelectAction(unsigned id) {
  ui::markup::Element* root = GetMarkupElement();
  if (root == nullptr) {
    if (!HasAction(id)) return false;
    // With no markup tree yet the id is only remembered, and Render draws the highlight later.
    selected_ = id;
    return true;
  }
  if (selected_ != 0) {
    if (ui::markup::Element* old = root->FindName(UIntToString(selected_))) {
      // The old highlight is painted over with the same colour at the opacity in its top byte,
      // which is 0 for the default colour.
      old->SetBackground(ui::markup::Brush::Solid(BrushColour(highlightColour_, static_cast<uint8_t>(highlightColour_ >> 24))));
    }
    selected_ = 0;
  }
  ui::markup::Element* element = root->FindName(UIntToString(id));
  // An action left out of the last rendering has no element and cannot be selected. The previous
  // highlight is already gone by then, so a failed call leaves nothing selected.
  if (element == nullptr) return false;
  selected_ = id;
  element->SetBackground(ui::markup::Brush::Solid(BrushColour(highlightColour_, 255)));
  return true;
}

void ConsoleActionsPane::SetLinkClickHandler(ui::markup::EventHandler handler) {
  context().AddHandler(ui::markup::MarkupEvent::kHyperlinkClick, std::move(handler));
}

void ConsoleActionsPane::EndUpdate() {
  // Calls do not nest: one EndUpdate ends any number of BeginUpdate calls, and one without a
  // BeginUpdate renders nothing.
  if (!suspended_) return;
  suspended_ = false;
  Render();
}

void ConsoleActionsPane::Localize() {
  // A pane without a title key has no title line (not the marker of a missing text).
  title_ = titleKey_.empty() ? std::string() : TranslatePaneText(titleKey_);
  for (const auto& action : actions_) {
    action->caption = TranslatePaneText(action->captionKey);
    if (!action->descriptionKey.empty()) action->description = TranslatePaneText(action->descriptionKey);
  }
  // The first rendering does not come from here: it takes a call of Render or EndUpdate.
  if (!suspended_ && GetMarkupElement() != nullptr) Render();
}

void ConsoleActionsPane::Render() {
  if (suspended_ || !IsCreated()) return;
  const int width = GetClientSize().width;
  std::string markup = "<StackPanel>";
  WriteHeader(markup);
  bool selectedIncluded = false;
  for (const auto& action : actions_) {
    if (!action->included) continue;
    const bool selected = action->id == selected_;
    selectedIncluded = selectedIncluded || selected;
    markup.append(FormatText("<StackPanel Name='%u' %s>", action->id, selected ? "Background='#CDE6F7'" : ""));
    // The text column gets the client width less 40: 360 in a pane 400 wide.
    markup.append(FormatText("<Grid Margin='0,5,0,0'><Grid.ColumnDefinitions><ColumnDefinition Width='Auto'/>"
                             "<ColumnDefinition Width='%i'/></Grid.ColumnDefinitions><Grid.RowDefinitions>"
                             "<RowDefinition Height='Auto'/></Grid.RowDefinitions>",
                             width - 40));
    markup.append(FormatText("<StackPanel VerticalAlignment='top' Grid.Column='0' Grid.Row='0'> <Image "
                             "Source='res://#%u' VerticalAlignment='Center'/></StackPanel>",
                             action->image));
    markup.append("<StackPanel Margin='10,0,0,0' VerticalAlignment='top' Grid.Column='1' Grid.Row='0'>");
    markup.append(FormatText("<TextBlock  TextWrapping='Wrap' FontSize='14' VerticalAlignment='Center'><Hyperlink "
                             "Foreground='#0045AA' Tag='%u'>%s</Hyperlink></TextBlock>",
                             action->id, ui::markup::EscapeText(action->caption).c_str()));
    if (showDescriptions_ == 1) {
      // The description gets the width less 54, so 346 of 400. The clamp matters because the value
      // is printed as unsigned: a width of 50 would otherwise turn -4 into a huge number.
      markup.append(FormatText("<TextBlock Margin='0,10,0,0' Width='%u' TextWrapping='Wrap' FontSize='12' "
                               "VerticalAlignment='Center'>%s</TextBlock>",
                               static_cast<unsigned>(std::max(0, width - 54)),
                               ui::markup::EscapeText(action->description).c_str()));
    }
    markup.append("</StackPanel></Grid></StackPanel>");
  }
  markup.append("</StackPanel>");
  SetMarkupText(markup);
  // A selected action that was not drawn, being excluded or removed, loses the selection, so it
  // does not come back highlighted when it is included again.
  if (!selectedIncluded) selected_ = 0;
}

void ConsoleTaskPane::WriteHeader(std::string& markup) const {
  // The title is empty until Localize has run, and stays so without a title key; no empty line is
  // drawn then.
  if (title().empty()) return;
  markup.append(FormatText("<TextBlock Margin='5,5,0,3' FontSize='14' FontWeight='Bold' TextWrapping='Wrap'>%s</TextBlock>",
                           ui::markup::EscapeText(title()).c_str()));
}
