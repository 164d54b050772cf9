#pragma once

#include <string>
#include <vector>

#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/ziz_text.h"

namespace ui {
class GroupBox;
class RadioButton;
}  // namespace ui
class MarkupStatic;

// The control of "radiosBox": radio buttons, optionally framed by a group box carrying the
// caption, of which the chosen one's item value is the control's value. Items lie in a single
// column, on one line or in two columns; an item with a second line ("subString") shows its
// caption in bold with the line under it, and every later item is drawn as markup too, with an
// optional icon ("disabledIcon") before the caption. The description's control holds the items;
// only its copies (the page's instances) have buttons. User-interface thread.
class WizardControlRadios : public WizardPageControl {
 public:
  enum ViewMode : int { kNoMode = 0, kSingleColumn = 1, kOneLine = 2, kTwoColumns = 3 };
  static constexpr uint16_t kButtonBaseId = 3131;
  static constexpr int kLastButtonId = 3161;
  static constexpr uint16_t kGroupBoxBaseId = 3172;
  static constexpr int kLastGroupBoxId = 3221;

  struct RadioBoxValueDescriptor {
    std::string value;
    std::string captionKey;
    std::string subStringKey;
    std::string disabledIcon;
  };
  struct RadioBoxControlDescriptor {
    int windowId = 0;
    std::string caption;
    std::string subString;
    SharedPtr<RadioBoxValueDescriptor> item;
    ui::RadioButton* button = nullptr;
    // The markup the button shows, empty for a plain caption, and the window that draws it
    // beside the button's mark (null for a plain caption).
    std::string markup;
    ui::Window* markupWindow = nullptr;
  };
  using Items = std::vector<SharedPtr<RadioBoxValueDescriptor>>;
  using Buttons = std::vector<SharedPtr<RadioBoxControlDescriptor>>;

  WizardControlRadios();
  ~WizardControlRadios() override;
  WizardControlRadios& operator=(const WizardControlRadios&) = delete;

  // The base reading, then "viewMode", "groupBorder", "rowsSpace" and the items of
  // "radioItems" that have both a value and a caption.
  bool Load(const xml::XmlElement& element) override;
  // Appends an empty "radiosBox" element.
  bool Save(const xml::XmlElement& element) const override;
  WizardPageControl* Clone() const override { return new WizardControlRadios(*this); }
  void Localize(const ILanguageDataProvider* provider) override;
  bool PlaceOnPage(ControlRenderContext* context) override;
  // Without an item every button; with one, the control as a whole and that item's button.
  void SetEnabled(bool enable, const std::string& item = std::string()) override;
  void SetValue(const std::string& text) override;
  bool IsValueChanged() const override;
  // The value expression as the initial value when it names an item.
  void EvaluateValue(IWizardExecutionContext* context) override;
  // A click takes the button's item value and runs OnValueChanged once.
  bool HandleCommand(int code, int windowId) override;
  void LoadFromContext() override;
  ZIZType* GetValueObject() override { return &value_; }
  void GetDisplayText(std::string& text) const override { text = value_.GetText(); }
  void StoreWindowValue() override;
  void ShowValue() override;

  const Buttons& GetButtons() const { return *buttons_; }
  ui::GroupBox* GetGroupBox() const { return groupBox_; }
  int GetViewMode() const { return viewMode_; }
  // The height the control took on its page.
  int GetPlacedHeight() const { return placedHeight_; }

 protected:
  WizardControlRadios(const WizardControlRadios& other);

 private:
  std::string ButtonMarkup(const RadioBoxControlDescriptor& record) const;
  std::string ValueOfButton(int windowId) const;

  ZIZText value_;
  ZIZText initialValue_;
  SharedPtr<Items> items_;
  SharedPtr<Buttons> buttons_;
  int viewMode_ = kNoMode;
  bool groupBorder_ = true;
  int rowsSpace_ = 0;
  ui::GroupBox* groupBox_ = nullptr;
  int placedHeight_ = 0;
};

// The text's leading whole number (0 without one), four times that when it ends with "t" or
// "T".
int ParseRowSpace(const std::string& text);
