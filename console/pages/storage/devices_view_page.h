#pragma once

#include "console/pages/storage/device_properties_view_ctrl.h"
#include "console/pages/storage/devices_list_ctrl.h"
#include "platform/ui/docking/splitter.h"
#include "platform/ui/window/window.h"

// The devices of a target above the properties of the selected one: the devices list and,
// below a bar the user drags, the device properties view, as high as the view options'
// second-pane height. A moved bar stores the new height there, for this page and the next. The
// host fills both (SetItem on the list, ShowDevice on the view). UI thread; the host owns it.
class DevicesViewPage : public ui::Window {
 public:
  static constexpr int kSplitterId = 2;

  DevicesViewPage();
  ~DevicesViewPage() override;

  bool Create(ui::Window* parent);
  DevicesListCtrl& GetDevicesList() { return list_; }
  DevicePropertiesViewCtrl& GetPropertiesView() { return properties_; }
  ui::Splitter& splitter() { return splitter_; }

 protected:
  void OnSize(int width, int height) override;

 private:
  DevicesListCtrl list_;
  DevicePropertiesViewCtrl properties_;
  ui::Splitter splitter_;
};
