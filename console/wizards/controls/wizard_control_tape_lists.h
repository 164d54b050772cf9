#pragma once

#include <string>

#include "console/wizards/controls/wizard_control_combo_box.h"
#include "console/wizards/controls/wizard_control_chosen_row_list.h"
#include "console/wizards/controls/wizard_list_device_icons.h"
#include "foundation/values/host_id/host_id.h"

// The controls of the wizards that make and change a server's virtual tape libraries: the
// library templates, the tapes and the slots of one library ("deviceID"), each fetched with one
// command on the server's main connection. User-interface thread.

// "vtlTemplatesList": a combo box of the server's library templates ("vtlListPatterns"),
// fetched once for the control and its clones; a template shows without its first five
// characters and with spaces for "_".
class WizardControlVTLTemplatesList : public WizardControlComboBox {
 public:
  WizardControlVTLTemplatesList() = default;
  static const char* GetElementName() { return "vtlTemplatesList"; }
  WizardPageControl* Clone() const override { return new WizardControlVTLTemplatesList(*this); }
  void EvaluateValue(IWizardExecutionContext* context) override;
  // The text a template name shows.
  static std::string TemplateDisplayText(const std::string& name);

 protected:
  WizardControlVTLTemplatesList(const WizardControlVTLTemplatesList& other) = default;
};

// "vtlTapesList": the barcodes of one library's tapes in the folder the parameter named by
// "tapesPath" holds, the free ones, the ones in use or both ("filter" words "free", "busy").
class WizardControlVTLDeviceTapesList : public WizardControlChosenRowList {
 public:
  WizardControlVTLDeviceTapesList() = default;
  static const char* GetElementName() { return "vtlTapesList"; }
  bool Load(const xml::XmlElement& element) override;
  WizardPageControl* Clone() const override { return new WizardControlVTLDeviceTapesList(*this); }
  void OnPageUpdate(IWizardExecutionContext* context, bool returning) override;
  void Notify(const std::string& name, const std::string& value) override;
  void StoreWindowValue() override;
  void InitColumns(ui::ListView& list) override;
  void LoadItems(const HostID& server, const std::string& deviceId, const std::string& tapesFolder);

  bool IsShowFree() const { return showFree_; }
  bool IsShowBusy() const { return showBusy_; }

 protected:
  WizardControlVTLDeviceTapesList(const WizardControlVTLDeviceTapesList& other)
      : WizardControlChosenRowList(other), tapesPath_(other.tapesPath_), showFree_(other.showFree_), showBusy_(other.showBusy_) {}

 private:
  WizardListDeviceIcons icons_;
  std::string tapesPath_;
  bool showFree_ = true;
  bool showBusy_ = true;
};

// "vtlSlotsList": one library's slots with their kind, name and tape, filtered by the kind and
// occupancy words of "filter"; the value is the chosen slot's number (its name without "Slot_").
// A reload chooses the slot chosen before when it is still listed.
class WizardControlVTLDeviceSlotsList : public WizardControlChosenRowList {
 public:
  struct Shown {
    bool empty = true;
    bool busy = true;
    bool importExport = true;
    bool transport = true;
    bool drive = true;
    bool storage = true;
  };

  WizardControlVTLDeviceSlotsList() = default;
  static const char* GetElementName() { return "vtlSlotsList"; }
  bool Load(const xml::XmlElement& element) override;
  WizardPageControl* Clone() const override { return new WizardControlVTLDeviceSlotsList(*this); }
  void OnPageUpdate(IWizardExecutionContext* context, bool returning) override;
  void Notify(const std::string& name, const std::string& value) override;
  void StoreWindowValue() override;
  void InitColumns(ui::ListView& list) override;
  void LoadItems(const HostID& server, const std::string& deviceId);

  const Shown& GetShown() const { return shown_; }

 protected:
  WizardControlVTLDeviceSlotsList(const WizardControlVTLDeviceSlotsList& other)
      : WizardControlChosenRowList(other), shown_(other.shown_) {}

 private:
  WizardListDeviceIcons icons_;
  Shown shown_;
};
