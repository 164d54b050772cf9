#pragma once

#include <string>

#include "console/shell/panes/console_actions_pane.h"
#include "console/shell/panes/plain_page.h"
#include "platform/ui/window/scroll_view.h"

namespace ui::markup {
class Element;
struct EventArgs;
}  // namespace ui::markup

// The "General" tab of the servers root and of the backup root (page 1136): one task pane,
// "Common Tasks", whose one link "Add Server" runs the controller's add-server command. The link
// is added at the first SetItem and kept. UI thread; the details view owns it.
class LumivaneRootGeneralPage : public PlainPage<ui::ScrollView> {
 public:
  static constexpr int kPageId = 1136;
  static constexpr int kTasksId = 1159;
  static constexpr unsigned kAddServerCommand = 32808;
  // The link's picture: the program's icon resource of that number.
  static constexpr unsigned kAddServerIcon = 257;

  LumivaneRootGeneralPage();
  ~LumivaneRootGeneralPage() override;

  // Creates the page's window (hidden, id 1136) with its task pane; false when a window cannot
  // be made.
  bool Create(ui::Window* parent);

  // IConsoleSnapInView.
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>&) override {}
  void OnPageActivate() override {}
  std::string GetPageTitle() const override { return caption_; }
  int GetPageId() const override { return kPageId; }

  // ILocalizable: the caption, the pane's header and its link.
  void Localize() override;

  // A click in the task pane: the link 32808 adds servers; any link's click is handled.
  void OnTaskLinkClick(ui::markup::Element& element, ui::markup::EventArgs& args);

  ConsoleTaskPane& tasks() { return tasks_; }

 private:
  std::string caption_;
  ConsoleTaskPane tasks_;
};
