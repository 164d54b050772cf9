#pragma once

#include <string>
#include <vector>

#include "console/wizards/controls/wizard_control_refresh_combo.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/ziz_physical_device.h"
#include "foundation/values/ziz_text.h"

class CLVResponse;

// The control of "devicesComboBox": a drop-down list of the wizard server's SCSI pass-through
// disks that are not mounted, each shown as bus type, SCSI address and inquiry text; its value is
// the chosen disk's device name. The rows come only when the refresh button beside it is
// clicked ("GetAllDevices" behind the wait dialog); a reply that cannot be used keeps the rows
// it had. The opened list is as wide as the box, as the widest row (`dropDownList` width -1,
// cut to the screen, scrolling sideways when cut) or as wide as given. User-interface thread.
class WizardControlDevicesComboBox : public WizardPageControl {
 public:
  static constexpr uint16_t kComboBaseId = 3282;
  static constexpr int kLastComboId = 3290;
  static constexpr int kDropDownEvent = 10;
  enum DropDownMode { kBoxWidth = 0, kWidestRow = 1, kGivenWidth = 2 };

  WizardControlDevicesComboBox() = default;
  WizardControlDevicesComboBox& operator=(const WizardControlDevicesComboBox&) = delete;
  static const char* GetElementName() { return "devicesComboBox"; }

  bool Load(const xml::XmlElement& element) override;
  bool Save(const xml::XmlElement&) const override { return true; }
  WizardPageControl* Clone() const override { return new WizardControlDevicesComboBox(*this); }
  bool HandleEvent(int code) override;
  bool PlaceOnPage(ControlRenderContext* context) override;
  void SetVisible(bool show) override;
  void SetValue(const std::string& text) override;
  bool SetActual(bool actual) override;
  bool IsValueChanged() const override;
  void EvaluateValue(IWizardExecutionContext* context) override;
  bool HandleCommand(int code, int windowId) override;
  void LoadFromContext() override;
  ZIZType* GetValueObject() override { return &value_; }
  void GetDisplayText(std::string& text) const override { text = value_.GetText(); }
  void StoreWindowValue() override;
  void ShowValue() override;

  // Asks the server for its devices and shows its unmounted disks.
  void LoadDevices();
  // Rebuilds the disks from a reply's XML body; false (nothing changed) when it is not usable.
  bool ParseDevices(const std::string& xmlText);
  void FillWindow();
  std::string GetSelectedDeviceName() const;
  // A disk's row: bus type, address and inquiry, four spaces apart.
  static std::string RowText(const ZIZPhysicalDevice& device);

  int GetDropDownMode() const { return dropDownMode_; }
  int GetDropDownWidth() const { return dropDownWidth_; }
  const std::vector<SharedPtr<ZIZPhysicalDevice>>& GetDevices() const { return devices_; }
  const RefreshComboWindows& GetWindows() const { return windows_; }

 protected:
  WizardControlDevicesComboBox(const WizardControlDevicesComboBox& other)
      : WizardPageControl(other),
        dropDownWidth_(other.dropDownWidth_),
        dropDownMode_(other.dropDownMode_),
        value_(other.value_),
        defaultValue_(other.defaultValue_) {}

 private:
  int dropDownWidth_ = 0;
  int dropDownMode_ = kBoxWidth;
  ZIZText value_;
  ZIZText defaultValue_;
  std::vector<SharedPtr<ZIZPhysicalDevice>> devices_;
  RefreshComboWindows windows_;
};
