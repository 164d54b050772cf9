/*
 * Collects the menu entries a plug-in registers and turns them into menu commands. AddItem stores
 * a top-level entry and returns a registrator bound to that entry's command id; whatever is added
 * through it passes through RegisterSubItem into the lists of the matching entries. The two free
 * functions at the end only read what was collected.
 */
#include "console/shell/controls/console_context_menu.h"

#include <set>
#include <utility>

#include "platform/ui/menu/menu.h"

// The sub-entry list is made here, so readers can dereference GetSubItems() without a null check.
ConsoleContextMenuItem::ConsoleContextMenuItem(std::string caption, int commandId, ui::Image icon,
                                               bool enabled, bool visible)
    : enabled_(enabled),
      visible_(visible),
      icon_(std::move(icon)),
      caption_(std::move(caption)),
      commandId_(commandId),
      subItems_(std::make_shared<ConsoleContextMenuItems>()) {}

// The registrator an entry hands back to its plug-in: its entries are sub-entries of the
// entry's command id.
class ConsoleContextMenu::SubItems : public IContextMenuRegistrator {
 public:
  // Holds a plain reference to the menu that owns it, so a plug-in must not use the registrator
  // once that menu is gone.
  SubItems(ConsoleContextMenu& menu, int parentId) : menu_(menu), parentId_(parentId) {}

  IContextMenuRegistrator* AddItem(const std::string& caption, int commandId, const ui::Image& icon,
                                   bool enabled, bool visible) override {
    menu_.RegisterSubItem(parentId_, caption, commandId, &icon, enabled, visible);
    // Returning itself makes chained calls add siblings under the same parent; sub-entries get no
    // deeper level.
    return this;
  }

 private:
  ConsoleContextMenu& menu_;
  int parentId_;
};

ConsoleContextMenu::ConsoleContextMenu() = default;
ConsoleContextMenu::~ConsoleContextMenu() = default;

namespace {

std::shared_ptr<ConsoleContextMenuItem> MakeEntry(const std::string& caption, int commandId,
                                                  const ui::Image* icon, bool enabled, bool visible) {
  return std::make_shared<ConsoleContextMenuItem>(caption, commandId, icon != nullptr ? *icon : ui::Image(),
                                                  enabled, visible);
}

}  // namespace

void ConsoleContextMenu::RegisterItem(const std::string& caption, int commandId, const ui::Image* icon,
                                      bool enabled, bool visible) {
  items_.push_back(MakeEntry(caption, commandId, icon, enabled, visible));
}

int ConsoleContextMenu::RegisterSubItem(int parentId, const std::string& caption, int commandId,
                                        const ui::Image* icon, bool enabled, bool visible) {
  // The loop goes on after a match: with two entries of id 5, a sub-entry for parent 5 is made
  // twice, a separate object in each list.
  for (const auto& item : items_) {
    if (item->GetCommandId() == parentId) {
      item->GetSubItems()->push_back(MakeEntry(caption, commandId, icon, enabled, visible));
    }
  }
  return GetItemCount();
}

IContextMenuRegistrator* ConsoleContextMenu::AddItem(const std::string& caption, int commandId,
                                                     const ui::Image& icon, bool enabled, bool visible) {
  RegisterItem(caption, commandId, &icon, enabled, visible);
  // The registrator knows its entry only by command id, so it also feeds any other top-level entry
  // with the same id. The vector holds pointers, so registrators returned earlier stay valid when
  // it grows.
  subRegistrators_.push_back(std::make_unique<SubItems>(*this, commandId));
  return subRegistrators_.back().get();
}

void AppendContextMenuEntries(const ConsoleContextMenu& entries, ui::Menu& popup) {
  if (entries.GetItemCount() == 0) return;
  std::set<std::string> offered;
  // Captions are gathered before anything is appended, so entries are compared with what the
  // pop-up held on arrival and not with each other.
  for (int position = 0; position < popup.GetItemCount(); ++position) offered.insert(popup.GetCaption(position));
  popup.AppendSeparator();
  for (int index = 0; index < entries.GetItemCount(); ++index) {
    const ConsoleContextMenuItem& entry = *entries.GetItem(index);
    const ConsoleContextMenuItems& subItems = *entry.GetSubItems();
    if (!subItems.empty()) {
      ui::Menu& subMenu = popup.AppendSubMenu(entry.GetCaption());
      for (const auto& subItem : subItems) {
        subMenu.AppendCommand(subItem->GetCommandId(), subItem->GetCaption(), subItem->IsEnabled());
      }
    } else if (entry.IsVisible() && (entry.IsEnabled() || offered.count(entry.GetCaption()) == 0)) {
      // Example: the pop-up already offers "Remove Device". A disabled entry with exactly that
      // caption is dropped, while an enabled one is appended beside it, since it can be run.
      popup.AppendCommand(entry.GetCommandId(), entry.GetCaption(), entry.IsEnabled());
    }
  }
}

std::shared_ptr<ConsoleContextMenuItem> FindContextMenuItem(const ConsoleContextMenu& entries, int commandId) {
  for (int index = 0; index < entries.GetItemCount(); ++index) {
    // Returns a shared pointer, so the entry found stays usable after the menu that held it is
    // destroyed.
    if (entries.GetItem(index)->GetCommandId() == commandId) return entries.GetItem(index);
  }
  return nullptr;
}
