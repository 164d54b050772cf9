#pragma once

#include "console/shell/panes/console_properties_pane.h"
#include "foundation/memory/shared_ptr.h"
#include "console/services/localization/localizable.h"
#include "platform/ui/window/window.h"

class SnapinItem;

// The properties of one device item as its type's properties view declares them, in a
// borderless properties pane 5 pixels inside the view (ShowDeviceProperties). UI thread; the
// devices view page owns it.
class DevicePropertiesViewCtrl : public ui::Window, public ILocalizable {
 public:
  static constexpr int kId = 4002;
  static constexpr int kPaneId = 2020;
  static constexpr int kLabelColumnWidth = 250;

  DevicePropertiesViewCtrl();
  ~DevicePropertiesViewCtrl() override;

  bool Create(ui::Window* parent);
  // Keeps `item` and shows its properties; a null item empties the view.
  void ShowDevice(const SharedPtr<SnapinItem>& item);
  // The pane's texts, then the kept item again.
  void Localize() override;

  const SharedPtr<SnapinItem>& item() const { return item_; }
  ConsolePropertiesPane& pane() { return pane_; }

 protected:
  void OnSize(int width, int height) override;

 private:
  SharedPtr<SnapinItem> item_;
  ConsolePropertiesPane pane_;
};
