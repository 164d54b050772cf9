#pragma once

#include <memory>

#include "console/pages/controls/markup_static.h"
#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"

class SnapinItem;
namespace ui {
class ImageManager;
}

// The actions of a tree item's context menu as a row of icon-and-link pairs on the item's
// general page. Each rendering builds the item's menu afresh, so the actions follow its state:
// only enabled commands with a caption show (separators, greyed entries and sub-menus do not).
// A click on an action's icon or link runs the same command on the item; a device's removal
// asks the removal questions first (AskDeviceRemoval). A click runs only a command the item's
// menu offers enabled at that moment, never one a Tag merely names. A pane without an item
// hides itself. Captions are escaped. UI thread; the page that places it owns it.
class ConsoleContexMenuPane : public MarkupStatic, public ILocalizable {
 public:
  ConsoleContexMenuPane();
  ~ConsoleContexMenuPane() override;

  void SetItem(const SharedPtr<SnapinItem>& item) { item_ = item; }
  const SharedPtr<SnapinItem>& GetItem() const { return item_; }

  // Creates the window and registers the clicks of its links and icons.
  bool Create(ui::Window* parent, int id, const ui::Rect& rect, uint32_t style = 0);
  virtual void Render();
  // The menu texts come translated from the item: renders again.
  void Localize() override { Render(); }

  ui::ImageManager& images() { return *images_; }

 protected:
  // The action whose Tag is `tag`; true when a command ran.
  virtual bool OnActionClick(const std::string& tag);

 private:
  SharedPtr<SnapinItem> item_;
  std::unique_ptr<ui::ImageManager> images_;
};
