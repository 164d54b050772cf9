#pragma once

// A page of a property sheet or wizard: a child dialog built from its template, with the
// handlers the sheet calls as the user moves between pages.

#include <cstdint>
#include <string>

#include "platform/ui/dialog/dialog.h"
#include "platform/ui/wizard/sheet_constants.h"

namespace ui {

class PropertySheet;

// A page. The sheet creates the page's window when the page first becomes active (then
// OnInitDialog runs) and keeps it until the page is removed or the sheet ends; the page object
// belongs to its creator and must outlive the sheet's use of it. UI thread. Not copyable.
class PropertyPage : public Dialog {
 public:
  explicit PropertyPage(int template_id, std::string_view title = "");
  ~PropertyPage() override;

  uint32_t flags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  const std::string& title() const { return title_; }
  void SetTitle(std::string_view title);
  const std::string& header_title() const { return header_title_; }
  const std::string& header_subtitle() const { return header_subtitle_; }
  void SetHeaderTitle(std::string_view title);
  void SetHeaderSubtitle(std::string_view subtitle);
  bool HidesHeader() const { return (flags_ & psp::kHideHeader) != 0; }

  // The sheet the page is in, or null.
  PropertySheet* GetSheet() const { return sheet_; }
  // Marks the page changed (a property sheet then enables Apply).
  void SetModified(bool modified);
  bool IsModified() const { return modified_; }

  // Called by the sheet. Returning false from OnSetActive refuses the activation (the sheet
  // goes on to the next page in the direction it was moving); false from OnKillActive keeps
  // the page. OnWizardNext and OnWizardBack answer 0 for the neighbouring page, -1 to stay, or
  // the template id of the page to go to. OnWizardFinish false keeps the wizard open;
  // OnQueryCancel false refuses Cancel. OnApply false keeps a property sheet open.
  virtual bool OnSetActive();
  virtual bool OnKillActive();
  virtual int OnWizardNext();
  virtual int OnWizardBack();
  virtual bool OnWizardFinish();
  virtual bool OnQueryCancel();
  virtual bool OnApply();
  virtual void OnReset();
  virtual void OnHelp();

 protected:
  // Pages have no OK and Cancel of their own: the sheet's buttons call the handlers above.
  void OnOK() override;
  void OnCancel() override;

 private:
  friend class PropertySheet;
  PropertySheet* sheet_ = nullptr;
  uint32_t flags_ = 0;
  std::string title_;
  std::string header_title_;
  std::string header_subtitle_;
  bool modified_ = false;
};

}  // namespace ui
