#pragma once

#include <string>
#include <vector>

#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/ziz_text.h"

namespace ui {
class ComboBox;
}

// The control of "comboBox": a combo box whose rows are the `item`s of its `listItems`, each a
// text (a message key unless "localizable" is false) or, with "valueFromContext", the current
// value of that wizard parameter (no row while it is empty). As a drop-down list (not
// `editable`) its value is the chosen item's "value"; editable, it is the typed text, and with a
// "historyKey" the rows are the values used before, to which a committed value is added.
// A clone shares the items. User-interface thread.
class WizardControlComboBox : public WizardPageControl {
 public:
  static constexpr uint16_t kComboBaseId = 3061;
  static constexpr int kLastComboId = 3080;

  struct ListItemDescriptor {
    std::string value;
    std::string text;
    std::string source;
    bool localizable = false;
    bool fromContext = false;
  };
  using Items = std::vector<SharedPtr<ListItemDescriptor>>;

  WizardControlComboBox();
  ~WizardControlComboBox() override;
  WizardControlComboBox& operator=(const WizardControlComboBox&) = delete;

  // The base reading, then the items of `listItems` in document order.
  bool Load(const xml::XmlElement& element) override;
  WizardPageControl* Clone() const override { return new WizardControlComboBox(*this); }
  void Localize(const ILanguageDataProvider* provider) override;
  bool PlaceOnPage(ControlRenderContext* context) override;
  void EvaluateValue(IWizardExecutionContext* context) override;
  // The bound parameter's value, or the initial value; shown; OnValueChanged while actual.
  void LoadFromContext() override;
  void SetValue(const std::string& text) override;
  // Sets the flag; a non-zero state raises OnValueChanged.
  bool SetActual(bool actual) override;
  // A refresh (7) shows the value first.
  bool HandleEvent(int code) override;
  bool IsValueChanged() const override;
  // Takes the window's value (for a drop-down list only a chosen one) and, with a history key,
  // a non-empty value of a box that is not read-only goes into the history.
  void StoreWindowValue() override;
  void ShowValue() override;
  // A drop-down list shows the text of the item of its value, else the value itself.
  void GetDisplayText(std::string& text) const override;
  ZIZType* GetValueObject() override { return &value_; }

  // Fills `box` (the control's own when null) with a row per item that has one, selecting the
  // row of the value.
  void FillList(ui::ComboBox* box = nullptr);
  // The typed text, or the value of the chosen row's item (empty when none is chosen).
  std::string GetWindowValue() const;
  const Items& GetItems() const { return *items_; }

 protected:
  WizardControlComboBox(const WizardControlComboBox& other);
  // The items this control shares with its clones, for lists that add items they fetched.
  Items& SharedItems() { return *items_; }

 private:
  ui::ComboBox* Box() const;
  bool IsDropDownList() const { return !GetDescriptor().editable; }
  std::string ContextValue(const std::string& name) const;
  int RowOfItem(const ui::ComboBox& box, std::size_t item) const;

  ZIZText value_;
  ZIZText initialValue_;
  SharedPtr<Items> items_;
};
