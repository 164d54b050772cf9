#include "console/shell/panes/console_tasks_pane.h"

#include <algorithm>
#include <utility>

#include "console/shell/panes/pane_markup.h"
#include "foundation/text/format_text.h"
#include "foundation/text/number_text.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/markup/escape.h"
#include "platform/ui/markup/types.h"

namespace {

void ShowElement(ui::markup::Element* element, bool visible) {
  if (element != nullptr) {
    element->SetVisibility(visible ? ui::markup::Visibility::kVisible : ui::markup::Visibility::kCollapsed);
  }
}

}  // namespace

ConsoleTasksPane::Task* ConsoleTasksPane::FindTask(unsigned id) {
  const auto found = taskIndex_.find(id);
  return found != taskIndex_.end() ? tasks_[found->second].get() : nullptr;
}

void ConsoleTasksPane::AddTask(unsigned id, const std::string& caption, bool visible) {
  auto task = std::make_shared<Task>();
  task->caption = caption;
  task->id = id;
  task->visible = visible;
  tasks_.push_back(std::move(task));
  taskIndex_[id] = tasks_.size() - 1;
}

void ConsoleTasksPane::RefreshUnlessSuspended() {
  if (!suspended_) Refresh();
}

void ConsoleTasksPane::SetTaskCaption(unsigned id, const std::string& caption) {
  Task* task = FindTask(id);
  if (task == nullptr) return;
  task->caption = caption;
  if (ui::markup::Element* root = GetMarkupElement()) {
    if (ui::markup::Element* link = root->FindName(UIntToString(id) + "_link")) link->SetText(caption);
    RefreshUnlessSuspended();
  }
}

bool ConsoleTasksPane::ShowsSeparator(size_t index) const {
  for (size_t later = index + 1; later < tasks_.size(); ++later) {
    if (tasks_[later]->visible) return true;
  }
  return false;
}

void ConsoleTasksPane::UpdateSeparators(ui::markup::Element& root) {
  for (size_t i = 0; i < tasks_.size(); ++i) {
    if (ui::markup::Element* separator = root.FindName(UIntToString(tasks_[i]->id) + "_sep")) {
      separator->SetText(ShowsSeparator(i) ? separator_ : "");
    }
  }
}

void ConsoleTasksPane::SetTaskVisible(unsigned id, bool visible) {
  Task* task = FindTask(id);
  if (task == nullptr) return;
  task->visible = visible;
  if (ui::markup::Element* root = GetMarkupElement()) {
    ShowElement(root->FindName(UIntToString(id)), visible);
    UpdateSeparators(*root);
    RefreshUnlessSuspended();
  }
}

bool ConsoleTasksPane::IsTaskVisible(unsigned id) const {
  const auto found = taskIndex_.find(id);
  return found != taskIndex_.end() && tasks_[found->second]->visible;
}

void ConsoleTasksPane::SetAllTasksVisible(int flag) {
  ui::markup::Element* root = GetMarkupElement();
  if (root == nullptr) return;
  for (const auto& task : tasks_) {
    task->visible = flag == 1;
    ShowElement(root->FindName(UIntToString(task->id)), task->visible);
  }
  UpdateSeparators(*root);
  Refresh();
}

void ConsoleTasksPane::RemoveAllTasks() {
  tasks_.clear();
  taskIndex_.clear();
}

void ConsoleTasksPane::ShiftLeftMargin(int delta) {
  if (delta < margins_.right - margins_.left) margins_.left = std::max(0, margins_.left + delta);
}

void ConsoleTasksPane::SetLinkClickHandler(ui::markup::EventHandler handler) {
  context().AddHandler(ui::markup::MarkupEvent::kHyperlinkClick, std::move(handler));
}

void ConsoleTasksPane::EndUpdate() {
  if (!suspended_) return;
  suspended_ = false;
  if (GetMarkupElement() != nullptr) {
    Refresh();
  } else {
    Render();
  }
}

void ConsoleTasksPane::Render() {
  if (suspended_ || !IsCreated()) return;
  OnBeforeRender();
  const unsigned background = useSystemFaceColour_ ? kSystemFaceColour : backgroundColour_;
  std::string markup = FormatText("<Border Background='#%s'>", MarkupColour(background).c_str());
  markup.append(FormatText("<StackPanel Margin = '%i,%i,%i,%i'>", margins_.left, margins_.top, margins_.right,
                           margins_.bottom));
  markup.append(
      "<Grid>  <Grid.ColumnDefinitions>    <ColumnDefinition Width='Auto'/>    <ColumnDefinition />  "
      "</Grid.ColumnDefinitions>  <Grid.RowDefinitions>    <RowDefinition />  </Grid.RowDefinitions>  <StackPanel "
      "Grid.Column = '0'>");
  WriteLeftColumn(markup);
  markup.append("  </StackPanel>  <StackPanel Grid.Column = '1'>");
  WriteTaskLinks(markup);
  markup.append("  </StackPanel> </Grid></StackPanel></Border>");
  SetMarkupText(markup);
}

void ConsoleTasksPane::WriteTaskLinks(std::string& markup) {
  markup.append(FormatText("<TextBlock TextAlignment='Right'            VerticalAlignment='Bottom'            "
                           "FontSize='%u'            FontWeight='Normal'            Foreground='#%s' >",
                           kLinkFontSize, MarkupColour(kLinkTextColour).c_str()));
  for (size_t i = 0; i < tasks_.size(); ++i) {
    const Task& task = *tasks_[i];
    // A run of its own, so that showing or hiding a link in place can set it.
    const char* separator = ShowsSeparator(i) ? separator_.c_str() : "";
    markup.append(FormatText("<TextBlock %s Name='%u'>   <Hyperlink Foreground='#0045AA' Tag='%u' Name='%u_link'>%s"
                             "</Hyperlink><Run Name='%u_sep' Text='%s'/></TextBlock>",
                             task.visible ? "" : "Visibility='Collapsed'", task.id, task.id, task.id,
                             ui::markup::EscapeText(task.caption).c_str(), task.id, separator));
  }
  markup.append("</TextBlock>");
}

void ConsolePageConfigurationHeader::SetTitle(const std::string& title) {
  title_ = title;
  if (ui::markup::Element* root = GetMarkupElement()) {
    if (ui::markup::Element* name = root->FindName("ctlTitleName")) name->SetText(title);
    RefreshUnlessSuspended();
  }
}

void ConsolePageConfigurationHeader::WriteLeftColumn(std::string& markup) {
  markup.append(FormatText("<TextBlock Margin='0,-5,0,0' FontSize='%i'            Foreground   ='#%s'            "
                           "Name         ='%s'            TextAlignment='Left'>%s</TextBlock>",
                           16, MarkupColour(titleColour_).c_str(), "ctlTitleName",
                           ui::markup::EscapeText(title_).c_str()));
}
