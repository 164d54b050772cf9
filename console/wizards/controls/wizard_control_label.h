#pragma once

#include <string>

#include "console/plugins/expressions/string_formatter.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/values/ziz_nothing.h"

class MarkupStatic;

// The control of "label": a static text, optionally after a small image (warning, error, lock,
// info or a custom resource) drawn as markup. Its text is the translated caption with "%1",
// "%2", ... filled from the "format" expressions each time it is shown, so a label can show
// parameter values; setting its value replaces the text. It has no value of its own.
// User-interface thread.
class WizardControlLabel : public WizardPageControl {
 public:
  enum ImageKind : int { kNoImage = 0, kWarning = 1, kError = 2, kLock = 3, kInfo = 4, kCustom = 5 };
  static constexpr int kImageWindowId = 3990;
  // The room between the image and the text.
  static constexpr int kImageGap = 5;
  static constexpr int kDefaultImageSide = 16;

  WizardControlLabel();
  ~WizardControlLabel() override;
  WizardControlLabel& operator=(const WizardControlLabel&) = delete;

  // The base reading, then "multiLine", the "image" child (its type and, for a custom image,
  // its text) and the "format" child's params.
  bool Load(const xml::XmlElement& element) override;
  // Appends an empty "label" element.
  bool Save(const xml::XmlElement& element) const override;
  WizardPageControl* Clone() const override { return new WizardControlLabel(*this); }
  void Localize(const ILanguageDataProvider* provider) override;
  bool PlaceOnPage(ControlRenderContext* context) override;
  // A text beginning with "%" is the message key after it, translated by the wizard's texts;
  // any other is taken as it stands. Shown, then OnValueChanged.
  void SetValue(const std::string& text) override;
  // A refresh (7) shows the text again first.
  bool HandleEvent(int code) override;
  void SetVisible(bool show) override;
  bool IsValueChanged() const override { return false; }
  void LoadFromContext() override {}
  ZIZType* GetValueObject() override { return &nothing_; }
  void StoreWindowValue() override {}
  // The text with its placeholders filled from the execution context.
  void ShowValue() override;

  int GetImageKind() const { return imageKind_; }
  const std::string& GetText() const { return text_; }
  MarkupStatic* GetImageWindow() const { return imageWindow_.get(); }

 protected:
  WizardControlLabel(const WizardControlLabel& other);

 private:
  std::string ImageMarkup() const;

  ZIZNothing nothing_;
  int imageKind_ = kNoImage;
  int imageWidth_ = kDefaultImageSide;
  int imageHeight_ = kDefaultImageSide;
  bool multiLine_ = false;
  std::unique_ptr<MarkupStatic> imageWindow_;
  StringFormatter formatter_;
  std::string customImage_;
  std::string text_;
};
