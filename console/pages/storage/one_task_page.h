#pragma once

#include <string>

#include "console/shell/panes/console_actions_pane.h"
#include "console/shell/panes/plain_page.h"
#include "platform/ui/window/scroll_view.h"

namespace ui::markup {
class Element;
struct EventArgs;
}  // namespace ui::markup

// The "General" tab of a root item whose whole content is one task pane with one link (the
// servers root's "Add Server", the clusters root's "Create new Cluster"): the link is added at
// the first SetItem and kept, and its click runs the page's task. UI thread; the details view
// owns the page.
class OneTaskPage : public PlainPage<ui::ScrollView> {
 public:
  struct Task {
    int pageId;
    int tasksId;
    const char* windowName;
    const char* captionKey;
    const char* tasksTitleKey;  // may be empty
    const char* linkCaptionKey;
    const char* linkDescriptionKey;
    unsigned command;
    unsigned icon;  // the program's icon resource of that number
  };

  explicit OneTaskPage(const Task& task);
  ~OneTaskPage() override;

  // Creates the page's window (hidden, the page id its id) with its task pane; false when a
  // window cannot be made.
  bool Create(ui::Window* parent);

  // IConsoleSnapInView.
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>&) override {}
  void OnPageActivate() override {}
  std::string GetPageTitle() const override { return caption_; }
  int GetPageId() const override { return task_.pageId; }

  // ILocalizable: the caption, the pane's header and its link.
  void Localize() override;

  // A click in the task pane: the page's link runs the task; any link's click is handled.
  void OnTaskLinkClick(ui::markup::Element& element, ui::markup::EventArgs& args);

  ConsoleTaskPane& tasks() { return tasks_; }

 protected:
  virtual void RunTask() = 0;

 private:
  const Task task_;
  std::string caption_;
  ConsoleTaskPane tasks_;
};
