#include "console/plugins/menus/context_menu_registrator.h"

#include "platform/ui/images/image_manager.h"
#include "platform/ui/menu/menu.h"

// The registrator of one entry's sub-entries: the entry turns into a sub-menu at its first
// sub-entry (a hidden entry's sub-entries go nowhere).
class MenuContextMenuRegistrator::Entry : public IContextMenuRegistrator {
 public:
  Entry(ui::Menu* parent, std::string caption, int commandId, ui::ImageManager* images)
      : parent_(parent), caption_(std::move(caption)), commandId_(commandId), images_(images) {}

  IContextMenuRegistrator* AddItem(const std::string& caption, int commandId, const ui::Image& icon,
                                   bool enabled, bool visible) override {
    if (parent_ == nullptr) return this;
    if (subMenu_ == nullptr) subMenu_ = TurnIntoSubMenu();
    if (visible) {
      subMenu_->AppendCommand(commandId, caption, enabled);
      if (images_ != nullptr && !icon.IsNull()) images_->SetIcon(static_cast<uint32_t>(commandId), icon);
    }
    return this;
  }

 private:
  // Replaces the entry's command (the last item of the parent) by a sub-menu of that caption.
  ui::Menu* TurnIntoSubMenu() {
    for (int position = parent_->GetItemCount() - 1; position >= 0; --position) {
      if (parent_->GetItemId(position) == commandId_) {
        parent_->RemoveAt(position);
        break;
      }
    }
    return &parent_->AppendSubMenu(caption_);
  }

  ui::Menu* parent_;
  std::string caption_;
  int commandId_;
  ui::ImageManager* images_;
  ui::Menu* subMenu_ = nullptr;
};

MenuContextMenuRegistrator::MenuContextMenuRegistrator(ui::Menu& menu, ui::ImageManager* images)
    : menu_(menu), images_(images) {}

MenuContextMenuRegistrator::~MenuContextMenuRegistrator() = default;

IContextMenuRegistrator* MenuContextMenuRegistrator::AddItem(const std::string& caption,
                                                             int commandId, const ui::Image& icon,
                                                             bool enabled, bool visible) {
  ui::Menu* parent = nullptr;
  if (visible) {
    menu_.AppendCommand(commandId, caption, enabled);
    if (images_ != nullptr && !icon.IsNull()) images_->SetIcon(static_cast<uint32_t>(commandId), icon);
    parent = &menu_;
  }
  entries_.push_back(std::make_unique<Entry>(parent, caption, commandId, images_));
  return entries_.back().get();
}

ui::ImageManager& GetContextMenuImages() {
  static ui::ImageManager images;
  return images;
}
