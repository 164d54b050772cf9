#pragma once

#include <cstdint>
#include <string>

#include "console/wizards/controls/wizard_control_input_box.h"
#include "foundation/values/ziz_numeric.h"

namespace ui {
class ComboBox;
class Spin;
}  // namespace ui

// The control of "inputNumeric": an input box for a whole number, digits only, with an
// optional spinner. In size mode ("sizeMode") the number is held in the output unit and shown
// and typed in the input unit, which a drop-down of MB, GB and TB may change; the size in bytes
// and the input unit's name can go to further wizard parameters. A size that is no whole
// multiple of the input unit is shown in the output unit, so reading it back keeps it.
// -9999999 marks a number never set. User-interface thread.
class WizardControlInputNumeric : public WizardControlInputBox {
 public:
  static constexpr int64_t kUnset = -9999999;
  static constexpr uint16_t kUnitComboBaseId = 3061;
  static constexpr int kLastUnitComboId = 3080;
  static constexpr int kUnitComboWidth = 50;
  static constexpr int kUnitTextRoom = 40;
  static constexpr int kSpinWidth = 16;

  WizardControlInputNumeric();
  ~WizardControlInputNumeric() override;
  WizardControlInputNumeric& operator=(const WizardControlInputNumeric&) = delete;

  // The input box's reading, then the "spinner" and "sizeMode" children.
  bool Load(const xml::XmlElement& element) override;
  WizardPageControl* Clone() const override { return new WizardControlInputNumeric(*this); }
  void SetVisible(bool show) override;
  void SetEnabled(bool enable, const std::string& item = std::string()) override;
  // The text's number; the size parameters; shown.
  void SetValue(const std::string& text) override;
  // "sizeType" names the input unit from now on (size mode with the unit drop-down only).
  void Notify(const std::string& name, const std::string& value) override;
  // The number; shown.
  virtual void SetNumber(int64_t number);
  // Every commit of the window takes its text: true while the control has a window.
  bool IsValueChanged() const override;
  bool CheckChange(int code) override;
  void GetRenderWidth(ControlRenderContext* context, int& width) override;
  // Adds the spinner and the unit drop-down beside the edit box, then the input box's step.
  void AdvanceLayout(ControlRenderContext* context, const ui::Size& size) override;
  void EvaluateValue(IWizardExecutionContext* context) override;
  // A choice in the unit drop-down is read at once.
  bool HandleCommand(int code, int windowId) override;
  // The parameter's number (its initial number when empty or unset); shown; size parameters.
  void LoadFromContext() override;
  ZIZType* GetValueObject() override { return &numericValue_; }
  void GetDisplayText(std::string& text) const override { text = numericValue_.GetText(); }
  void StoreWindowValue() override;
  void ShowValue() override;
  int GetStandardWidth(const ControlRenderContext& context) const override;

  int64_t GetNumber() const { return number_; }
  int GetInputUnit() const { return inputUnit_; }
  int GetOutputUnit() const { return outputUnit_; }
  ui::ComboBox* GetUnitComboBox() const { return unitComboBox_; }
  ui::Spin* GetSpinner() const { return spinner_; }
  // The spinner's range (nothing without one).
  void SetSpinnerRange(int minimum, int maximum);
  // A spinner is made when the control is placed.
  void SetSpinnerOn() { spinnerOn_ = true; }

 protected:
  WizardControlInputNumeric(const WizardControlInputNumeric& other);
  uint32_t ExtraEditStyle() const override;

 private:
  void TakeNumber(int64_t number);
  void ExportSizeParameters();
  bool HasWindow() const;

  ZIZNumeric numericValue_;
  int64_t number_ = kUnset;
  ZIZNumeric initialNumber_;
  ui::Spin* spinner_ = nullptr;
  ui::ComboBox* unitComboBox_ = nullptr;
  int unitComboId_ = 0;
  bool spinnerOn_ = false;
  int32_t maximum_ = 0;
  int32_t minimum_ = 0;
  bool sizeMode_ = false;
  bool allowChangeInputFormat_ = true;
  bool displayInputFormatType_ = true;
  int inputUnit_ = 2;
  int outputUnit_ = 2;
  // The unit of the number the window shows.
  int shownUnit_ = 2;
  std::string keepSizeInParam_;
  std::string keepInputFormatTypeInParam_;
};

// The control of "portNumber": a numeric input whose value must be a TCP port, checked by a
// range validator of 1 to 65535 with "Incorrect Port Number".
class WizardControlInputPortNumber : public WizardControlInputNumeric {
 public:
  WizardControlInputPortNumber() = default;
  bool Load(const xml::XmlElement& element) override;
  WizardPageControl* Clone() const override { return new WizardControlInputPortNumber(*this); }
  int GetStandardWidth(const ControlRenderContext& context) const override;

 protected:
  WizardControlInputPortNumber(const WizardControlInputPortNumber& other) = default;
};

// The text read as a decimal integer (0 for one that is not a number) lies within 1 to 65535.
bool IsValidPortNumberText(const std::string& text);
