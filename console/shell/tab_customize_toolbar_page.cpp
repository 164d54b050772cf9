#include "console/shell/tab_customize_toolbar_page.h"

#include <mutex>

#include "console/model/configuration_manager.h"
#include "console/pages/controls/markup_static.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "console/shell/command_bars.h"
#include "console/shell/console_main_frame.h"
#include "platform/ui/dialog/template_registry.h"
#include "platform/ui/frame/frame_window.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/controls.h"
#include "platform/ui/markup/escape.h"
#include "platform/ui/wizard/property_sheet.h"
#include "platform/ui/wizard/sheet_constants.h"

namespace {

constexpr const char* kTemplate = R"(<dialogs>
  <dialog id="33823" width="260" height="150" font="MS Shell Dlg" size="8" caption="General" style="nocaption">
    <control type="static" id="33825" x="7" y="7" width="246" height="136"/>
    <control type="listview" id="33824" x="7" y="7" width="246" height="136" style="border"/>
  </dialog>
</dialogs>)";

const char* Word(bool value) { return value ? "True" : "False"; }

std::string Text(const char* key) { return ui::markup::EscapeText(GetLocalizationManager().GetText(key)); }

}  // namespace

CTabCustomizeToolbarPage::CTabCustomizeToolbarPage(ui::FrameWindow& frame, int toolBarId, int toolsBarId)
    : ui::PropertyPage(kTemplateId, GetLocalizationManager().GetText("IDS_TOOLBAR_STANDART_CAPTION")),
      frame_(frame),
      toolBarId_(toolBarId),
      toolsBarId_(toolsBarId) {
  static std::once_flag loaded;
  std::call_once(loaded, [] { ui::DialogTemplateRegistry::Instance().LoadXml(kTemplate); });
}

CTabCustomizeToolbarPage::~CTabCustomizeToolbarPage() = default;

std::string CTabCustomizeToolbarPage::BuildMarkup() const {
  const OptionsView& view = GetConfigurationManager().GetViewOptions();
  const bool visible = view.IsToolbarVisible();
  const int style = view.GetToolbarTextPosition();
  std::string markup = "<StackPanel Background='{x:Static SystemColors.ControlBrush}' >";
  markup.append("<TextBlock Margin='2,10,0,0'>")
      .append(Text("IDS_DIALOG_CUSTOMIZE_TOOLBAR_TEXT_POSITION_CAPTION"))
      .append("</TextBlock>");
  markup.append("<Rectangle Margin='2,0,0,0' Fill='#AAAAAA' Height='1'></Rectangle>");
  const struct {
    const char* margin;
    int style;
    const char* tag;
    const char* key;
  } radios[] = {{"10,10,0,0", ConsoleCommandBars::kTextBelowIcon, "1", "IDS_DIALOG_CUSTOMIZE_TOOLBAR_TEXT_BELOW_ICON"},
                {"10,5,0,0", ConsoleCommandBars::kTextRightOfIcon, "2", "IDS_DIALOG_CUSTOMIZE_TOOLBAR_TEXT_RIGHT_ICON"},
                {"10,5,0,0", ConsoleCommandBars::kIconOnly, "3", "IDS_DIALOG_CUSTOMIZE_TOOLBAR_DO_NOT_SHOW_TEXT"}};
  for (const auto& radio : radios) {
    markup.append("<RadioButton Margin='")
        .append(radio.margin)
        .append("' IsEnabled='")
        .append(Word(visible))
        .append("' IsChecked='")
        .append(Word(style == radio.style))
        .append("' Tag='")
        .append(radio.tag)
        .append("'>")
        .append(Text(radio.key))
        .append("</RadioButton>");
  }
  markup.append("<TextBlock Margin='2,15,0,0'>Other</TextBlock>")
      .append("<Rectangle Margin='2,0,0,0' Fill='#AAAAAA' Height='1'></Rectangle>")
      .append("<CheckBox Margin='10,10,0,0' IsChecked='")
      .append(Word(view.IsToolsToolbarShown()))
      .append("'>")
      .append(Text("IDS_DIALOG_CUSTOMIZE_TOOLBAR_SHOW_TOOLS_TOOLBAR"))
      .append("</CheckBox>");
  markup.append("</StackPanel>");
  return markup;
}

bool CTabCustomizeToolbarPage::OnInitDialog() {
  ui::PropertyPage::OnInitDialog();
  if (ui::PropertySheet* sheet = GetSheet()) {
    sheet->SetDlgItemText(ui::id::kCancel, "OK");
    sheet->HideButton(ui::id::kOk);
  }
  ui::Rect place{0, 0, 0, 0};
  if (ui::Window* holder = GetDlgItem(kMarkupPlace)) place = holder->GetRect();
  markup_ = std::make_unique<MarkupStatic>();
  markup_->Create(this, kMarkupPlace + 1, place);
  markup_->context().AddHandler(ui::markup::MarkupEvent::kButtonClick,
                                [this](ui::markup::Element& sender, ui::markup::EventArgs& args) {
                                  if (auto* check = dynamic_cast<ui::markup::CheckBox*>(&sender)) {
                                    OnShowTools(check->IsChecked());
                                  } else if (dynamic_cast<ui::markup::RadioButton*>(&sender) != nullptr) {
                                    OnRadio(sender.tag());
                                  }
                                  args.handled = true;
                                });
  markup_->SetMarkupText(BuildMarkup());
  if (ui::Window* list = GetDlgItem(kPluginList)) list->Show(false);
  return true;
}

void CTabCustomizeToolbarPage::OnRadio(const std::string& tag) {
  const int style = tag == "1"   ? ConsoleCommandBars::kTextBelowIcon
                    : tag == "2" ? ConsoleCommandBars::kTextRightOfIcon
                    : tag == "3" ? ConsoleCommandBars::kIconOnly
                                 : 0;
  if (style == 0) return;
  frame_.Post(ConsoleMainFrame::kApplyButtonStyleMessage, static_cast<uintptr_t>(toolBarId_), style);
  frame_.Post(ConsoleMainFrame::kApplyButtonStyleMessage, static_cast<uintptr_t>(toolsBarId_), style);
}

void CTabCustomizeToolbarPage::OnShowTools(bool shown) {
  frame_.Post(ConsoleMainFrame::kShowToolBarMessage, static_cast<uintptr_t>(toolsBarId_), shown ? 1 : 0);
}

void ShowToolbarSettings(ui::FrameWindow& frame) {
  ui::PropertySheet sheet(GetLocalizationManager().GetText("IDS_DIALOG_CUSTOMIZE_TOOLBAR_CAPTION"), &frame);
  sheet.SetHeaderFlags(sheet.header_flags() | ui::psh::kNoApplyNow);
  const int tools = frame.FindToolBar(ConsoleCommandBars::kToolsBarId) != nullptr ? ConsoleCommandBars::kToolsBarId : 0;
  CTabCustomizeToolbarPage page(frame, ConsoleCommandBars::kStandardBarId, tools);
  sheet.AddPage(&page);
  sheet.DoModal();
  GetConfigurationManager().SaveConfiguration();
}
