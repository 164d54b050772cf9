#pragma once

#include <cstdint>

#include "console/wizards/controls/partners/partner_page_control.h"
#include "console/wizards/operations/wizard_page_operation.h"
#include "foundation/values/ziz_text.h"

class CInterfacesDrawControl;

// The control of "visualinterfacesList": a picture of the mirrored device's nodes (the node
// being added first, then the existing ones), each a box with its host and node type. While it
// is evaluated it writes the node-type maps as the interfaces list does. It offers no choice;
// its value is "success". Clones share the description; the window is each placed clone's own.
// User-interface thread.
class WizardControlVisualInterfacesList : public PartnerPageControl, public IWizardControlCustomEvent {
 public:
  static constexpr uint16_t kDrawingBaseId = 3000;
  static constexpr int kLastDrawingId = 3010;

  WizardControlVisualInterfacesList() = default;
  WizardControlVisualInterfacesList& operator=(const WizardControlVisualInterfacesList&) = delete;

  static const char* GetElementName() { return "visualinterfacesList"; }

  bool Load(const xml::XmlElement& element) override;
  bool Save(const xml::XmlElement& element) const override;
  WizardPageControl* Clone() const override { return new WizardControlVisualInterfacesList(*this); }
  bool PlaceOnPage(ControlRenderContext* context) override;
  // Builds the nodes, writes the node-type maps and lays the boxes out; nothing without a
  // parameter or a window.
  void EvaluateValue(IWizardExecutionContext* context) override;
  void LoadFromContext() override {}
  void SetValue(const std::string&) override {}
  bool IsValueChanged() const override { return false; }
  bool Validate(std::string& errorText) override;
  void StoreWindowValue() override { GetValueObject(); }
  ZIZType* GetValueObject() override;
  void GetDisplayText(std::string& text) const override { text = value_.GetText(); }
  void ShowValue() override {}
  void OnCustomEvent(const std::string&) override {}

  CInterfacesDrawControl* GetDrawing() const;

 protected:
  WizardControlVisualInterfacesList(const WizardControlVisualInterfacesList& other) : PartnerPageControl(other) {}

 private:
  ZIZText value_;
};
