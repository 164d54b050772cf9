#include "platform/ui/wizard/property_page.h"

#include "platform/ui/wizard/property_sheet.h"

namespace ui {

PropertyPage::PropertyPage(int template_id, std::string_view title) : Dialog(template_id, nullptr) {
  SetTitle(title);
}

PropertyPage::~PropertyPage() {
  if (sheet_ != nullptr) sheet_->ForgetPage(this);
  Destroy();
}

void PropertyPage::SetTitle(std::string_view title) {
  title_ = std::string(title);
  if (!title_.empty()) flags_ |= psp::kUseTitle;
}

void PropertyPage::SetHeaderTitle(std::string_view title) {
  header_title_ = std::string(title);
  flags_ |= psp::kUseHeaderTitle;
  if (sheet_ != nullptr) sheet_->RefreshHeader();
}

void PropertyPage::SetHeaderSubtitle(std::string_view subtitle) {
  header_subtitle_ = std::string(subtitle);
  flags_ |= psp::kUseHeaderSubTitle;
  if (sheet_ != nullptr) sheet_->RefreshHeader();
}

void PropertyPage::SetModified(bool modified) {
  modified_ = modified;
  if (sheet_ != nullptr) sheet_->RefreshButtons();
}

bool PropertyPage::OnSetActive() { return true; }
bool PropertyPage::OnKillActive() { return true; }
int PropertyPage::OnWizardNext() { return 0; }
int PropertyPage::OnWizardBack() { return 0; }
bool PropertyPage::OnWizardFinish() { return true; }
bool PropertyPage::OnQueryCancel() { return true; }
bool PropertyPage::OnApply() {
  modified_ = false;
  return true;
}
void PropertyPage::OnReset() {}
void PropertyPage::OnHelp() {}
void PropertyPage::OnOK() {}
void PropertyPage::OnCancel() {}

}  // namespace ui
