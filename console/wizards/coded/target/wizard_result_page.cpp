/*
 * Gives the closing pages of a wizard their shared look: a side picture, a title in the wizard's
 * title font and helpers that arrange the page around its details box. The kind given at
 * construction decides the buttons when the page is attached and the product image when its window
 * is made. FitPicture and PlaceFooterBelowDetails read the details box's current place, so they
 * have to run again after that box has moved or changed its size.
 */
#include "console/wizards/coded/target/wizard_result_page.h"

#include "console/services/notifications/notification_manager.h"

#include "console/wizards/controls/wizard_page_control.h"
#include "console/model/lumivane_product_info.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "platform/ui/wizard/sheet_constants.h"

WizardResultPage::WizardResultPage(int templateId, Kind kind) : WizardPageTemplate(templateId), kind_(kind) {
  // The flag is added to those the base class has set, which a plain assignment would drop.
  SetFlags(flags() | ui::psp::kHideHeader);
}

WizardResultPage::~WizardResultPage() = default;

void WizardResultPage::AttachToWizard(IWizardExecutionController* controller, const std::string& title) {
  if (kind_ == Kind::kFinish) SetButtonSwitches(0, 0, 0);
  WizardPageTemplate::AttachToWizard(controller, title);
  SetHeaderTitle("");
  SetHeaderSubtitle("");
}

bool WizardResultPage::OnInitDialog() {
  if (!WizardPageTemplate::OnInitDialog()) return false;
  // The bitmap is set only on a picture that was created. It starts at the fixed rectangle, and
  // FitPicture can resize it later.
  if (picture_.Create(this, CNoFlickImage::kWizardImageId, kPictureRect)) picture_.SetBitmap(SideImage());
  if (ui::Window* title = GetDlgItem(target_wizard_id::kTitle)) title->SetTextFont(WizardFormTemplate::GetTitleFont());
  return true;
}

WizardExecutionContext* WizardResultPage::GetContext() const {
  IWizardExecutionController* controller = GetExecutionController();
  return controller != nullptr ? controller->GetExecutionContext() : nullptr;
}

ui::Image WizardResultPage::SideImage() {
  WizardExecutionContext* context = GetContext();
  // Without a product the image is empty, and the page still opens.
  if (context == nullptr || context->GetProductInfo().Get() == nullptr) return {};
  const LumivaneProductInfo& product = *context->GetProductInfo();
  return kind_ == Kind::kFinish ? product.GetFinishPageImage() : product.GetSummaryPageImage();
}

void WizardResultPage::FitPicture() {
  ui::Window* details = GetDlgItem(target_wizard_id::kDetails);
  if (details == nullptr || !picture_.IsCreated()) return;
  // With the details box starting at 174, the picture is 174 - 8 = 166 pixels wide.
  picture_.Move(ui::Rect::FromSize(0, 0, details->GetRect().left - kPictureGap, GetRect().Height()));
}

void WizardResultPage::SetItemText(int id, const std::string& text) {
  if (ui::Window* item = GetDlgItem(id)) item->SetText(text);
}

void WizardResultPage::PlaceFooterBelowDetails() {
  ui::Window* details = GetDlgItem(target_wizard_id::kDetails);
  ui::Window* footer = GetDlgItem(target_wizard_id::kFooter);
  if (details == nullptr || footer == nullptr) return;
  const ui::Rect at = footer->GetRect();
  footer->Move(ui::Rect::FromSize(at.left, details->GetRect().bottom + kFooterGap, at.Width(), at.Height()));
}

std::string WizardResultPage::ShownValue(const std::string& value, std::size_t limit) {
  if (value.size() <= limit) return value;
  // value[end] is the first byte to be cut off. In UTF-8 a byte of the form 10xxxxxx continues a
  // character, so the cut moves back to that character's start: with a limit of 512 and a two-byte
  // character at 511 and 512, 511 bytes are kept.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
  // The dots come on top of the limit, so the result can be up to three bytes longer than it.
  return value.substr(0, end).append("...");
}

WizardStepResult WizardResultPage::Refuse(const std::string& reason) {
  GetNotificationManager().ShowError("", reason, nullptr);
  return WizardStepResult::Failure(reason, "", WizardStepResult::kStay);
}
