#pragma once

// Property sheets and wizards as a dialog of our own: a header band, the page area, and the
// button row (tabs above the pages of a property sheet).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/ui/dialog/dialog.h"
#include "platform/ui/images/image.h"
#include "platform/ui/wizard/property_page.h"
#include "platform/ui/wizard/sheet_constants.h"

namespace ui {

// A property sheet, or a wizard when its header flags have psh::kWizard (drawn in the classic
// style; with psh::kWizard97 with a header band over interior pages; with psh::kAeroWizard with
// the Back button beside the title). Pages may be added and removed while the sheet is open.
//
// A wizard's Next asks the active page's OnWizardNext: -1 stays, 0 goes to the next page, a
// template id goes to the first page made from that template; then the page's OnKillActive
// may keep it, and the target's OnSetActive may refuse, in which case the pages beyond it (in
// the direction of travel) are offered in turn; when every one refuses, the page that was
// active stays. Back works the same way backwards. Finish asks OnWizardFinish and ends the run
// with sheet_id::kWizardFinish; Cancel asks OnQueryCancel, resets every page and ends with
// id::kCancel. A property sheet's OK applies every page (OnApply) and ends with id::kOk.
//
// The sheet is as large as its largest page needs, or larger when it is resized (an Aero
// wizard's fixed size). UI thread (DoModal from any thread, as for every dialog). The pages
// belong to the caller.
class PropertySheet : public Dialog {
 public:
  explicit PropertySheet(std::string_view caption, Window* parent = nullptr, int start_page = 0);
  ~PropertySheet() override;

  uint32_t header_flags() const;
  void SetHeaderFlags(uint32_t flags);
  void SetWizardMode();
  bool IsWizard() const;
  bool IsAeroWizard() const;

  void AddPage(PropertyPage* page);
  bool RemovePage(int index);
  bool RemovePage(PropertyPage* page);
  int GetPageCount() const;
  PropertyPage* GetPage(int index) const;
  int GetPageIndex(const PropertyPage* page) const;
  // The first page made from this template, -1 when none.
  int FindPageByTemplate(int template_id) const;
  PropertyPage* GetActivePage() const;
  int GetActiveIndex() const;
  // Activates a page as a tab click would (the active page may keep itself, the target may
  // refuse); false when nothing changed.
  // The page the sheet opens on when its window is made (kept within the pages it then has).
  void SetStartPage(int index);
  bool SetActivePage(int index);
  bool SetActivePage(PropertyPage* page);

  // Wizard buttons: which are offered (pswizb bits; with kFinish or kDisabledFinish the Finish
  // button takes the place of Next), which are enabled (EnableWizardButtons, for the Aero
  // style's separate enabling; both must allow a button), and their captions.
  void SetWizardButtons(uint32_t flags);
  uint32_t wizard_buttons() const;
  void EnableWizardButtons(uint32_t buttons, uint32_t enabled);
  void SetButtonText(uint32_t button, std::string_view text);
  // Shows Finish with this caption in place of Next and hides Back.
  void SetFinishText(std::string_view text);
  // Takes the button with that control id (id::kOk, sheet_id::kApplyNow, ...) away for good:
  // the sheet no longer shows it.
  void HideButton(int control_id);
  // Presses a button as the user would (psbtn); false when it is hidden or disabled.
  bool PressButton(int button);

  // An Aero wizard's help button in its title area in place of the Help button: a click sends
  // the help command. False (and nothing changes) for other styles.
  bool AttachCaptionHelpButton();
  bool HasCaptionHelpButton() const;
  // Clicks the caption help button as the user would.
  bool PressCaptionHelpButton();

  // The header band's picture: a small one at its right end, or one stretched over the whole
  // band (behind the header texts). False when the data does not decode.
  enum class HeaderImageFit { kCorner, kStretchBand };
  bool SetHeaderImage(std::span<const uint8_t> image, HeaderImageFit fit = HeaderImageFit::kCorner);
  // The same with a decoded picture; false for a null one.
  bool SetHeaderImage(const Image& image, HeaderImageFit fit = HeaderImageFit::kCorner);
  // How far down from the band's top a stretched picture reaches, in pixels; 0 (the default)
  // is the band's own height, which the picture never passes. The band keeps its height.
  void SetHeaderPictureHeight(int height);
  // The stretched picture's height as laid out now; 0 while none shows.
  int GetShownHeaderPictureHeight() const;
  // The header picture's own height in pixels; 0 without one.
  int GetHeaderImageHeight() const;
  // The icon of the sheet's caption; false for a null picture.
  bool SetHeaderIcon(const Image& icon);
  const Image& GetHeaderIcon() const;
  bool SetWatermark(std::span<const uint8_t> image);

  // What the sheet shows now.
  bool IsHeaderShown() const;
  bool HasHeaderImage() const;
  std::string ShownHeaderTitle() const;
  std::string ShownHeaderSubtitle() const;
  // Where the header's title is placed, in client pixels; empty while no header shows.
  Rect ShownHeaderTitleRect() const;

  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 protected:
  bool OnInitDialog() override;
  // The frame's widgets go with the window: a later run builds them anew.
  void OnDestroy() override;
  bool OnCommand(int id, int code, Window* control) override;
  // The help command (the Help button, or the caption's help button of an Aero wizard); the
  // default asks the active page's OnHelp.
  virtual void OnHelpCommand();

 private:
  friend class PropertyPage;
  void ForgetPage(PropertyPage* page);
  void RefreshHeader();
  void RefreshButtons();
  bool Activate(int index, int direction);
  void Navigate(int direction);
  void Finish();
  void CancelSheet();
  bool ApplyAll();
  void UpdateLayout();
  struct Frame;
  std::unique_ptr<Frame> frame_;
};

}  // namespace ui
