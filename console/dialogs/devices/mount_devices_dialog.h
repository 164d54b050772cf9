#pragma once

#include <memory>
#include <string>

#include "console/controller/device_wizards.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/resizable/resize_dialog.h"

class Target;
namespace ui {
class ImageManager;
class ListView;
}  // namespace ui

// The dialog that chooses devices of a server for one of its targets: the devices that belong
// to no target (pass-through devices left out; mirrored devices and devices made over another
// greyed and not choosable). OK keeps the chosen names, joined by "," in list order, unless
// the target would pass 256 LUNs. The caller attaches them. UI thread.
class MountDevicesDialog : public ui::ResizeDialog, public IMountDevicesDialog {
 public:
  static constexpr int kTemplateId = 33775;
  static constexpr int kCaptionId = 3394;
  static constexpr int kListId = 33783;
  static constexpr int kMaxTargetLuns = 256;
  static constexpr ui::Color kGreyText{180, 180, 180};

  MountDevicesDialog(const HostID& server, const SharedPtr<Target>& target, ui::Window* parent);
  ~MountDevicesDialog() override;

  int DoModal() override { return ui::ResizeDialog::DoModal(); }
  std::string GetSelectedDevicesText() const override { return selected_; }
  const std::string& GetSelectedDevices() const { return selected_; }

  void FillDeviceList();
  ui::ListView* GetList() const;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  bool OnNotify(ui::NotifyHeader& header, intptr_t& result) override;
  void OnDestroy() override;

 private:
  bool IsGreyed(int row) const;

  HostID server_;
  SharedPtr<Target> target_;
  std::unique_ptr<ui::ImageManager> images_;
  std::string selected_;
};
