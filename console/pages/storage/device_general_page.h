#pragma once

#include <string>

#include "console/pages/controls/ha_health_status_ctrl.h"
#include "console/shell/panes/general_page.h"

// The "General" tab of a device (page 33918): a header with the device's large icon, its name,
// its state when it is not active ("Non-active", "Disabled") and its state's description (the
// header's caption line); the device item's menu commands as task links; and the properties
// that the device type's view in its plug-in's description declares (for an image file its
// name, target, file, size and caching), read from the console's model at every fill. A
// mirrored device (IsMirroredDevice) adds its health status below them; one of the module
// "Duplane" whose storage device the server lists adds a "STORAGE" section with the
// properties that device's own plug-in declares. UI thread; the details view owns it.
class DeviceGeneralPage : public GeneralPage {
 public:
  static constexpr int kPageId = 33918;
  static constexpr int kPropertiesId = 33917;
  static constexpr int kHealthId = 34138;
  static constexpr int kStorageHeaderId = 33972;
  static constexpr int kStoragePropertiesId = 33971;

  DeviceGeneralPage();
  ~DeviceGeneralPage() override;

  // Creates the page's window (hidden, id 33918) and its panes as children of `parent`; false
  // when the page's window cannot be made.
  bool Create(ui::Window* parent);

  // IConsoleSnapInView. SetItem takes the device item and fills the page; UpdateItem and
  // activating the tab fill it again from the model. An item without a device empties the
  // properties and leaves the rest as it was.
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>& item) override;
  void OnPageActivate() override { ShowItem(); }
  std::string GetPageTitle() const override { return caption_; }
  int GetPageId() const override { return kPageId; }

  // The caption in the current language; fills again.
  void Localize() override;

  const SharedPtr<SnapinItem>& item() const { return item_; }
  HAHealthStatusCtrl& health() { return health_; }
  const ConsoleHeaderPane& storageHeader() const { return storageHeader_; }
  bool IsHealthShown() const { return healthShown_; }
  bool IsStorageShown() const { return storageShown_; }
  ConsolePropertiesPane& storageProperties() { return storageProperties_; }

 protected:
  // The links take the height they need and the rows theirs; the scroll size follows the rows.
  void RecalcLayout() override;

 private:
  void ShowItem();
  // The health status of a mirrored device, and its storage device's section.
  void ShowHealth(const SharedPtr<Device>& device);
  void ShowStorage(const Device& device);

  SharedPtr<SnapinItem> item_;
  std::string caption_;
  HAHealthStatusCtrl health_;
  ConsoleHeaderPane storageHeader_;
  ConsolePropertiesPane storageProperties_;
  bool healthShown_ = false;
  bool storageShown_ = false;
};
