#pragma once

#include <string>

#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/values/ziz_text.h"

class ConsoleEditToolTip;

// The control of "inputBox": an edit box that shows and edits one text parameter of the
// running wizard. It may hide its characters ("passwordChars"), refuse the special characters
// !@#$%^&*()+{}[] typed or pasted ("printableChars"), compare its value with regard to case
// ("caseSensitive"), and propose a fresh name: with "autoGenerate" and a "historyKey", the
// value's "autoText" prefix and the number after the one in the most recently committed name.
// A value is committed, and then kept in the history, when the box loses the focus or the
// page is left, never while it is typed. User-interface thread.
class WizardControlInputBox : public WizardPageControl {
 public:
  static constexpr uint16_t kEditBaseId = 3031;
  static constexpr int kLastEditId = 3060;

  WizardControlInputBox();
  explicit WizardControlInputBox(const WizardControlSettings& settings);
  ~WizardControlInputBox() override;
  WizardControlInputBox& operator=(const WizardControlInputBox&) = delete;

  // The base reading, then "passwordChars", "caseSensitive" and "printableChars" (false when
  // absent).
  bool Load(const xml::XmlElement& element) override;
  WizardPageControl* Clone() const override { return new WizardControlInputBox(*this); }
  // Creates the edit box (and its caption) at the cursor; nothing when the page has no edit
  // id left.
  bool PlaceOnPage(ControlRenderContext* context) override;
  void SetValue(const std::string& text) override;
  // The window's text differs from the value's, case included; false without a window.
  bool IsValueChanged() const override;
  // A text change takes the text; a loss of focus also commits it to the history.
  bool CheckChange(int code) override;
  void GetRenderHeight(ControlRenderContext* context, ui::Size& size) override;
  void GetRenderWidth(ControlRenderContext* context, int& width) override;
  void GetRenderOrigin(ControlRenderContext* context, ui::Point& origin) override;
  void AdvanceLayout(ControlRenderContext* context, const ui::Size& size) override;
  // The base's parameter name, then the value expression into the initial value.
  void EvaluateValue(IWizardExecutionContext* context) override;
  // Generates, then takes the bound parameter's value, or the initial value when it is empty.
  void LoadFromContext() override;
  // The proposed name from the history; changes only the initial value.
  void ApplyAutoValue() override;
  ZIZType* GetValueObject() override { return &value_; }
  // The value as a summary shows it: a password box's as asterisks.
  void GetDisplayText(std::string& text) const override;
  // Takes the window's text and commits it (the page is being left).
  void StoreWindowValue() override;
  void ShowValue() override;
  // The metrics' standard width of an input.
  virtual int GetStandardWidth(const ControlRenderContext& context) const;

  const ZIZText& GetInitialValue() const { return initialValue_; }
  const ZIZText& GetValue() const { return value_; }

 protected:
  WizardControlInputBox(const WizardControlInputBox& other);
  ConsoleEditToolTip* GetEdit() const;
  // The edit box (and its caption) at the cursor, after the base placement ran.
  bool PlaceEditBox(ControlRenderContext* context);
  // Style bits a kind of input adds to its edit box (ui::cs).
  virtual uint32_t ExtraEditStyle() const { return 0; }
  // The id range of the edit box; the inputs' own by default.
  virtual uint16_t EditBaseId() const { return kEditBaseId; }
  virtual int LastEditId() const { return kLastEditId; }
  ZIZText& Value() { return value_; }
  ZIZText& InitialValue() { return initialValue_; }

 private:
  void TakeWindowText();
  void CommitToHistory();

  ZIZText value_;
  ZIZText initialValue_;
  bool passwordChars_ = false;
  bool printableChars_ = false;
};
