#pragma once

#include <string>

#include "console/pages/controls/markup_static.h"
#include "console/pages/controls/no_flick_image.h"
#include "console/wizards/pages/wizard_page_template.h"

// The first page of the coded wizards: an exterior page with the product's welcome picture
// down its left side, a large bold title, a body of lines and the line that tells how to go
// on. It asks and checks nothing. The wizard sets the texts before the page's window exists
// (title and body set later rebuild the markup at once); they come from products and plug-ins,
// so they are shown as plain text, never read as markup. The sheet owns the page. UI thread.
class WizardPageWelcome : public WizardPageTemplate {
 public:
  // Where the title and the body start until the continue line's left edge moves them.
  static constexpr ui::Rect kTitleRect{175, 17, 510, 66};
  static constexpr ui::Rect kBodyRect{175, 79, 510, 329};
  static constexpr int kMarkupId = 0xFFFF;

  WizardPageWelcome();
  ~WizardPageWelcome() override;

  void SetTitleText(const std::string& text);
  // Lines separated by "~"; empty pieces are left out.
  void SetBodyText(const std::string& text);
  // Empty: the console's "IDS_WIZARD_PRESS_TO_CONTINUE". Shown once the window exists.
  void SetContinueText(const std::string& text) { continueText_ = text; }

  // The sheet's caption becomes the page's title; the continue line the console's text.
  void Localize(const ILanguageDataProvider* provider) override;

  MarkupStatic& titleMarkup() { return titleMarkup_; }
  MarkupStatic& bodyMarkup() { return bodyMarkup_; }
  CNoFlickImage& picture() { return picture_; }

  // The markup of a title and of a body text.
  static std::string TitleMarkup(const std::string& text);
  static std::string BodyMarkup(const std::string& text);

 protected:
  bool OnInitDialog() override;

 private:
  void UpdateTitleMarkup();
  void UpdateBodyMarkup();

  std::string titleText_;
  std::string bodyText_;
  std::string continueText_;
  MarkupStatic titleMarkup_;
  MarkupStatic bodyMarkup_;
  CNoFlickImage picture_;
};
