#pragma once

#include "console/pages/controls/console_hyperv_pane.h"
#include "console/services/localization/localizable.h"
#include "console/shell/panes/console_actions_pane.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/window/scroll_view.h"

class SnapinItem;
namespace ui::markup {
class Element;
struct EventArgs;
}  // namespace ui::markup

// The bottom pane of the hypervisors page: the chosen Hyper-V server's properties and, under
// them, "Common Tasks" links that add a Hyper-V server and run the backup and restore wizards
// for the server's backup server. With no server chosen only the first link shows, at the top.
// The links run the backup actions of the running console. UI thread; the page owns it.
class HyperVPropertiesCtrl : public ui::ScrollView, public ILocalizable {
 public:
  static constexpr int kId = 4017;
  static constexpr int kPropertiesId = 4018;
  static constexpr int kTasksId = 4036;
  static constexpr unsigned kAddHyperVTask = 33814;
  static constexpr unsigned kBackupTask = 33697;
  static constexpr unsigned kRestoreTask = 33425;
  static constexpr ui::Rect kPropertiesRect{5, 5, 890, 275};
  static constexpr ui::Rect kTasksRect{30, 285, 530, 685};
  static constexpr ui::Point kTasksAloneAt{30, 30};
  static constexpr ui::Size kScrollSize{800, 530};

  HyperVPropertiesCtrl() = default;
  ~HyperVPropertiesCtrl() override;

  // Creates the control visible in `parent` with its panes; false when its window cannot be made.
  bool Create(ui::Window* parent);
  // Shows `item`'s Hyper-V server (may be empty) and the links that fit it.
  void SetHypervisor(const SharedPtr<SnapinItem>& item);
  // The server's properties drawn again from the model.
  void Update() { properties_.Render(); }
  void OnTaskLinkClick(ui::markup::Element& element, ui::markup::EventArgs& args);

  // ILocalizable: the links in the current language.
  void Localize() override;

  ConsoleHyperVPane& properties() { return properties_; }
  ConsoleActionsPane& tasks() { return tasks_; }
  const SharedPtr<SnapinItem>& item() const { return item_; }

 private:
  SharedPtr<SnapinItem> item_;
  ConsoleHyperVPane properties_;
  ConsoleActionsPane tasks_;
};
