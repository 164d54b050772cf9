#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/pages/controls/markup_static.h"
#include "platform/ui/images/image.h"

namespace ui {
class ImageManager;
}

// A row (or column) of icon-and-link actions that the page lists itself and whose clicks it
// handles itself (the clustered storage page). A disabled action shows grey, without a link, and
// neither its icon nor a forged link runs it. Captions and tool tips are escaped. UI thread; the
// page that places it owns it.
class ConsoleContexMenuPaneEx : public MarkupStatic {
 public:
  struct Action {
    std::string caption;
    std::string toolTip;
    ui::Image icon;  // null: the controller's icon of the command
    unsigned commandId = 0;
    bool enabled = true;
  };

  ConsoleContexMenuPaneEx();
  ~ConsoleContexMenuPaneEx() override;

  virtual void Render();
  virtual void AddAction(std::shared_ptr<Action> action);
  virtual void RemoveAllActions() { actions_.clear(); }
  // One action per line instead of one row.
  void SetVertical(bool vertical) { vertical_ = vertical; }
  // The page's handler of a click on an enabled action's icon or link, with its command id.
  void SetActionClickHandler(std::function<void(unsigned)> handler);

  ui::ImageManager& images() { return *images_; }

 private:
  const Action* FindEnabled(const std::string& tag) const;

  std::vector<std::shared_ptr<Action>> actions_;
  bool vertical_ = false;
  std::unique_ptr<ui::ImageManager> images_;
};
