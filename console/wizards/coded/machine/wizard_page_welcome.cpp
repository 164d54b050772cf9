/*
 * Builds the wizard's welcome page from a product picture, a title and a body text, the last two
 * shown as markup. The setters keep the plain text and refresh a control only once it exists, so
 * texts may be set before or after the dialog is created; OnInitDialog creates the controls and
 * then applies whatever was stored. When the template has the continue line, its left edge sets
 * the layout of the other three controls.
 */
#include "console/wizards/coded/machine/wizard_page_welcome.h"

#include "console/model/lumivane_product_info.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/machine/coded_wizard_templates.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "foundation/text/text_lists.h"
#include "platform/ui/markup/escape.h"
#include "platform/ui/wizard/sheet_constants.h"

namespace {

constexpr int kPictureGap = 8;

}  // namespace

WizardPageWelcome::WizardPageWelcome() : WizardPageTemplate(coded_wizard_template::kWelcome) {
  RegisterCodedWizardTemplates();
  SetFlags(flags() | ui::psp::kHideHeader);
}

WizardPageWelcome::~WizardPageWelcome() = default;

void WizardPageWelcome::SetTitleText(const std::string& text) {
  titleText_ = text;
  UpdateTitleMarkup();
}

void WizardPageWelcome::SetBodyText(const std::string& text) {
  bodyText_ = text;
  UpdateBodyMarkup();
}

// The text is escaped, so that characters such as < or & are shown instead of being read as tags;
// size and family come from the wizard form's title font.
std::string WizardPageWelcome::TitleMarkup(const std::string& text) {
  const ui::Window::TextFont font = WizardFormTemplate::GetTitleFont();
  std::string markup = "<StackPanel >  <TextBlock FontSize='";
  markup.append(std::to_string(font.pixel_height))
      .append("' FontWeight='Bold' TextBlock.FontFamily='")
      .append(font.family)
      .append("' TextWrapping='Wrap'>")
      .append(ui::markup::EscapeText(text))
      .append("</TextBlock></StackPanel >");
  return markup;
}

// A tilde in the text marks a line break. Empty pieces are dropped, so "a~~b" gives a, one break
// and b, and leading or trailing tildes add no blank lines.
std::string WizardPageWelcome::BodyMarkup(const std::string& text) {
  std::vector<std::string> pieces;
  SplitString(text, pieces, "~");
  std::string lines;
  for (const std::string& piece : pieces) {
    if (piece.empty()) continue;
    if (!lines.empty()) lines.append("<LineBreak/>");
    // Each piece is escaped on its own, because escaping the joined text would turn the inserted
    // LineBreak tags into visible characters.
    lines.append(ui::markup::EscapeText(piece));
  }
  std::string markup = "<StackPanel ><TextBlock Padding='9, 6, 30, 7' TextWrapping='Wrap'>";
  markup.append(lines).append("</TextBlock></StackPanel>");
  return markup;
}

void WizardPageWelcome::UpdateTitleMarkup() {
  if (titleMarkup_.IsCreated()) titleMarkup_.SetMarkupText(TitleMarkup(titleText_));
}

void WizardPageWelcome::UpdateBodyMarkup() {
  if (bodyMarkup_.IsCreated()) bodyMarkup_.SetMarkupText(BodyMarkup(bodyText_));
}

void WizardPageWelcome::Localize(const ILanguageDataProvider*) {
  if (IWizardExecutionController* controller = GetExecutionController()) controller->SetTitle(GetTitle());
  if (ui::Window* line = GetDlgItem(coded_wizard_id::kContinue)) {
    line->SetText(GetLocalizationManager().GetText("IDS_WIZARD_PRESS_TO_CONTINUE"));
  }
}

bool WizardPageWelcome::OnInitDialog() {
  if (!WizardPageTemplate::OnInitDialog()) return false;
  if (picture_.Create(this, CNoFlickImage::kWizardImageId, {0, 0, 166, 366})) {
    IWizardExecutionController* controller = GetExecutionController();
    WizardExecutionContext* context = controller != nullptr ? controller->GetExecutionContext() : nullptr;
    // Without a controller, context or product the picture control stays, but gets no bitmap here.
    if (context != nullptr && context->GetProductInfo().Get() != nullptr) {
      picture_.SetBitmap(context->GetProductInfo()->GetWelcomePageImage());
    }
  }
  titleMarkup_.Create(this, kMarkupId, kTitleRect);
  bodyMarkup_.Create(this, kMarkupId, kBodyRect);
  // Texts set before this point were only stored, as the controls did not exist yet; these two
  // calls bring them in.
  UpdateTitleMarkup();
  UpdateBodyMarkup();
  if (ui::Window* line = GetDlgItem(coded_wizard_id::kContinue)) {
    if (!continueText_.empty()) line->SetText(continueText_);
    // The body reaches below the line's top; the line stays readable over it.
    line->BringToFront();
    // Title and body start at the line's left edge and keep their own top and size; the picture
    // fills the page height up to 8 short of that edge. With the line at 174, the picture is 166
    // wide.
    const int left = line->GetRect().left;
    picture_.Move(ui::Rect::FromSize(0, 0, left - kPictureGap, GetRect().Height()));
    titleMarkup_.Move(ui::Rect::FromSize(left, kTitleRect.top, kTitleRect.Width(), kTitleRect.Height()));
    bodyMarkup_.Move(ui::Rect::FromSize(left, kBodyRect.top, kBodyRect.Width(), kBodyRect.Height()));
  }
  return true;
}
