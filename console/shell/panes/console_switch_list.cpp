#include "console/shell/panes/console_switch_list.h"

#include "console/shell/panes/markup_radio_button.h"
#include "console/shell/panes/pane_scrolling.h"
#include "foundation/text/format_text.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/markup/escape.h"
#include "platform/ui/markup/scroll_viewer.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/key_hook.h"
#include "platform/ui/window/virtual_keys.h"

ConsoleSwitchList::ConsoleSwitchList() : images_(std::make_unique<ui::ImageManager>()) {
  // The choices are "RadioButtonEx" rows: the markup parser leaves out a tag it does not know,
  // and the rows with their captions with it, so the list makes sure of its tag itself rather
  // than trust that the program registered it first.
  RegisterMarkupRadioButton();
  context().SetImageManager(images_.get());
}

ConsoleSwitchList::~ConsoleSwitchList() { Destroy(); }

bool ConsoleSwitchList::Create(const ui::Rect& rect, ui::Window* parent, int id) {
  if (!MarkupStatic::Create(parent, id, rect, ui::cs::kNotify)) return false;
  const ui::markup::EventHandler click = [this](ui::markup::Element& sender, ui::markup::EventArgs& args) {
    selected_ = FindItemByKey(sender.tag());
    if (ui::Window* owner = this->parent()) owner->Send(kSelectionMessage);
    SetFocus();
    Render();
    args.handled = true;
  };
  context().AddHandler(ui::markup::MarkupEvent::kButtonClick, click);
  context().AddHandler(ui::markup::MarkupEvent::kHyperlinkClick, click);
  images_->LoadIconResource(kHeaderIcon);
  return true;
}

void ConsoleSwitchList::AddItem(const std::string& caption, const std::string& description, const std::string& key,
                                int kind, uint32_t icon) {
  items_.push_back({caption, description, key, kind, icon});
}

void ConsoleSwitchList::RemoveAllItems() {
  items_.clear();
  if (ui::markup::ScrollViewer* viewer = LaidOutScrollViewer(*this)) viewer->ScrollTo(0);
}

void ConsoleSwitchList::SetSelectedIndex(size_t index) { selected_ = index < items_.size() ? index : 0; }

int ConsoleSwitchList::GetSelectedKind() const { return selected_ < items_.size() ? items_[selected_].kind : 0; }

std::string ConsoleSwitchList::GetItemKey(size_t index) const {
  return index < items_.size() ? items_[index].key : std::string();
}

size_t ConsoleSwitchList::FindItemByKey(const std::string& key) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (EqualsIgnoringCase(items_[i].key, key)) return i;
  }
  return 0;
}

bool ConsoleSwitchList::IsChoice(size_t index) const {
  ui::markup::Element* root = GetMarkupElement();
  return items_[index].kind != kHeader && root != nullptr && root->FindName(items_[index].caption) != nullptr;
}

void ConsoleSwitchList::ScrollSelectedIntoSight() {
  ui::markup::ScrollViewer* viewer = LaidOutScrollViewer(*this);
  if (viewer == nullptr || selected_ >= items_.size()) return;
  const ui::markup::Element* choice = GetMarkupElement()->FindName(items_[selected_].caption);
  if (choice == nullptr) return;
  const int top = viewer->bounds().top;
  const int bottom = top + viewer->viewport();
  if (choice->bounds().top < top) {
    viewer->ScrollTo(viewer->offset() - (top - choice->bounds().top));
  } else if (choice->bounds().bottom > bottom) {
    viewer->ScrollTo(viewer->offset() + (choice->bounds().bottom - bottom));
  }
}

namespace {

// A choice with the console's icon `icon` before its caption (both texts escaped already).
std::string IconChoice(const char* checked, const std::string& key, const std::string& caption, uint32_t icon) {
  return FormatText(
      "<RadioButtonEx Height='%i' IsChecked='%s' Tag=\"%s\" Name=\"%s\">   <TextBlock VerticalAlignment='Center' "
      "FontWeight='Bold'>     <Image Source='res://#%u' Height='16' Width='16' VerticalAlignment='Center' />     "
      "<Run>%s</Run>   </TextBlock> </RadioButtonEx>",
      32, checked, key.c_str(), caption.c_str(), icon, caption.c_str());
}

}  // namespace

void ConsoleSwitchList::Render() {
  std::string markup =
      "<StackPanel Background='Transparent' KeyboardNavigation.TabNavigation='Cycle'>    <ScrollViewer "
      "VerticalScrollBarVisibility ='Auto' MinWidth = '510' MaxHeight='268' Margin='4'>       <StackPanel>";
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& item = items_[i];
    const char* checked = i == selected_ ? "True" : "False";
    const std::string caption = ui::markup::EscapeText(item.caption);
    const std::string key = ui::markup::EscapeText(item.key);
    switch (item.kind) {
      case kHeader:
        markup.append(FormatText("<StackPanel Orientation='Horizontal' Height='%i' >  <Image Source='res://#%i' "
                                 "Height='16' Width='16' VerticalAlignment='Center' />  <TextBlock Margin='16,0,0,0' "
                                 "VerticalAlignment='Center' FontWeight='Bold'>    <Run>%s</Run>  </TextBlock></StackPanel>",
                                 32, kHeaderIcon, caption.c_str()));
        break;
      case kFolderChoice:
      case kDeviceChoice:
        markup.append(IconChoice(checked, key, caption, item.kind == kFolderChoice ? 282u : 283u));
        break;
      default:
        if (item.icon != 0) {
          markup.append(IconChoice(checked, key, caption, item.icon));
          break;
        }
        markup.append(FormatText("<RadioButtonEx Height='%i' IsChecked='%s' Tag=\"%s\" Name=\"%s\"> <TextBlock "
                                 "Margin='19,0,0,0' VerticalAlignment='Center' FontWeight='Bold'>  <Run>%s</Run> "
                                 "</TextBlock></RadioButtonEx>",
                                 32, checked, key.c_str(), caption.c_str(), caption.c_str()));
        break;
    }
    if (!item.description.empty()) {
      markup.append(FormatText("<TextBlock Margin='35,-5,0,0' VerticalAlignment='Top' TextWrapping='Wrap'><Hyperlink "
                               "Foreground='#000000' Cursor='' TextDecorations='' Tag=\"%s\">%s</Hyperlink></TextBlock>",
                               key.c_str(), ui::markup::EscapeText(item.description).c_str()));
    }
  }
  markup.append("</StackPanel></ScrollViewer></StackPanel>");
  SetMarkupKeepingScrollPlace(*this, markup);
  ApplyFocusMark();
}

void ConsoleSwitchList::SetFocusCue(bool show) {
  focusMark_ = show;
  Render();
}

bool ConsoleSwitchList::HasFocusCue() const {
  ui::markup::Element* root = GetMarkupElement();
  if (root == nullptr || selected_ >= items_.size()) return false;
  const ui::markup::Element* choice = root->FindName(items_[selected_].caption);
  return choice != nullptr && choice->IsKeyboardFocused();
}

void ConsoleSwitchList::CueOnTabIn(ui::Window& page) {
  ui::SetKeyHook(page, [this](const ui::KeyPress& press) {
    if (press.key == ui::vk::kTab && !focusMark_) SetFocusCue(true);
    return false;
  });
}

void ConsoleSwitchList::ApplyFocusMark() {
  ui::markup::Element* root = GetMarkupElement();
  if (root == nullptr) return;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].kind == kHeader) continue;
    if (ui::markup::Element* choice = root->FindName(items_[i].caption)) {
      choice->SetKeyboardFocused(i == selected_ && focusMark_);
    }
  }
}

void ConsoleSwitchList::MoveSelection(int step) {
  const size_t count = items_.size();
  for (size_t tries = 0; tries < count; ++tries) {
    selected_ = (selected_ + count + step) % count;
    if (IsChoice(selected_)) break;
  }
}

bool ConsoleSwitchList::OnMarkupKey(ui::MarkupKey key) {
  if (GetMarkupElement() == nullptr || items_.empty()) return false;
  if (key != ui::MarkupKey::kDown && key != ui::MarkupKey::kUp) return false;
  MoveSelection(key == ui::MarkupKey::kDown ? 1 : -1);
  focusMark_ = true;
  Render();
  ScrollSelectedIntoSight();
  return true;
}

intptr_t ConsoleSwitchList::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  const intptr_t result = MarkupStatic::WindowProc(message, wparam, lparam);
  if (message == ui::msg::kSetFocus && !hadFocus_) {
    hadFocus_ = true;
    ApplyFocusMark();
  }
  return result;
}
