#pragma once

#include <string>

#include "console/pages/controls/no_flick_image.h"
#include "console/wizards/pages/wizard_page_template.h"

class WizardExecutionContext;
namespace ui {
class Image;
}

// The exterior pages that end a coded wizard: a tall picture on the left, a large title in the
// wizard's title font and a read-only details box, and no wizard header. A finish page offers
// only Finish (Back, Next and Cancel are not allowed once it is attached); a summary page keeps
// the buttons the engine gives. The sheet owns the page and attaches it before its window
// exists. UI thread.
class WizardResultPage : public WizardPageTemplate {
 public:
  enum class Kind { kFinish, kSummary };
  // The side picture's place in the page's client area, in pixels.
  static constexpr ui::Rect kPictureRect{0, 0, 166, 366};
  // The gap between the picture's right edge and the details box.
  static constexpr int kPictureGap = 8;

  WizardResultPage(int templateId, Kind kind);
  ~WizardResultPage() override;

  using WizardPageTemplate::AttachToWizard;
  // A finish page allows none of Back, Next and Cancel; both kinds clear the header texts.
  void AttachToWizard(IWizardExecutionController* controller, const std::string& title) override;

  // A value from a plug-in's page or a server as a summary shows it: whole up to `limit`
  // bytes, else cut there (at a character's start) and followed by "...". A box
  // laid out around a text of megabytes would hold the window up for a minute.
  static std::string ShownValue(const std::string& value, std::size_t limit = kMaxShownValue);
  static constexpr std::size_t kMaxShownValue = 512;
  // The same for a failure's text (a server's reply may quote a whole request).
  static constexpr std::size_t kMaxShownMessage = 4096;
  Kind kind() const { return kind_; }
  CNoFlickImage& picture() { return picture_; }

 protected:
  bool OnInitDialog() override;
  // The product image of the page's kind; the wizard's product unless a page knows better.
  virtual ui::Image SideImage();
  // The picture as wide as the room left of the details box (less the gap) and as tall as the
  // page; nothing without a details box.
  void FitPicture();
  // The execution context of the page's wizard; null before the page is attached.
  WizardExecutionContext* GetContext() const;
  // The page's text control `id` set to `text`, when the page has it.
  void SetItemText(int id, const std::string& text);
  // A step that keeps the page, `reason` shown in an error box first.
  static WizardStepResult Refuse(const std::string& reason);
  // The footer moved to start kFooterGap pixels below the details box, keeping its left edge
  // and its size; nothing unless the page has both.
  void PlaceFooterBelowDetails();
  static constexpr int kFooterGap = 7;

 private:
  Kind kind_;
  CNoFlickImage picture_;
};
