/*
 * Shows the outcome of attaching devices to a target, in one of two layouts picked by the wizard's
 * style. RefreshControls reads the context parameters and passes the context to ShowAeroResult,
 * which rearranges the dialog's controls and fills a markup list of devices, or to
 * ShowClassicResult, which fills the controls in place. The Aero list and its image manager are
 * made on the first refresh and reused by later ones; rows and icons are tied together by number.
 * Localize and ShowAeroResult both set the text of kDetailsCaption, so the refresh has to come
 * after Localize for the target's name to remain.
 */
#include "console/wizards/coded/target/wizard_page_attach_target_name_finish.h"

#include "console/wizards/controls/wizard_page_control.h"
#include <vector>

#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/model/lumivane_product_info.h"
#include "console/services/branding/resource_module.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/target/server_product.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "foundation/text/text_lists.h"
#include "platform/ui/controls/picture.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/markup/escape.h"

namespace {

using namespace target_wizard_id;

// Width and height asked for when the console icon is loaded for the Aero layout.
constexpr int kAeroIconSize = 24;

// The image source is a bare number, the one under which the caller registered the icon in
// images_: imageId 2 gives Source='2'. The name is escaped because it is free text inside the
// markup.
std::string DeviceRow(size_t imageId, const std::string& name) {
  return "<Grid><Grid.ColumnDefinitions><ColumnDefinition Width='Auto' /><ColumnDefinition Width='Auto' />"
         "</Grid.ColumnDefinitions><Grid.RowDefinitions><RowDefinition Height='Auto' /></Grid.RowDefinitions>"
         "<Border Grid.Column='0'><Image Source='" +
         std::to_string(imageId) +
         "'/></Border ><Border Grid.Column='1'><TextBlock Margin='5, 5, 0, 0' FontSize='12'>" +
         ui::markup::EscapeText(name) + "</TextBlock></Border ></Grid>";
}

// A control the dialog does not have is passed over, so the layout code needs no checks of its
// own.
void MoveItem(ui::Window& page, int id, const ui::Rect& rect) {
  if (ui::Window* item = page.GetDlgItem(id)) item->Move(rect);
}

}  // namespace

WizardPageAttachTargetNameFinish::WizardPageAttachTargetNameFinish()
    : WizardResultPage(target_wizard_template::kAttachFinish, Kind::kFinish) {}

WizardPageAttachTargetNameFinish::~WizardPageAttachTargetNameFinish() = default;

WizardExecutionContext* WizardPageAttachTargetNameFinish::Context() const {
  IWizardExecutionController* controller = GetExecutionController();
  return controller != nullptr ? controller->GetExecutionContext() : nullptr;
}

void WizardPageAttachTargetNameFinish::AttachToWizard(IWizardExecutionController* controller, const std::string& title) {
  WizardResultPage::AttachToWizard(controller, title);
  // The header title is set for the Aero style alone, and after the base class has attached the
  // page.
  if (controller != nullptr && controller->IsAeroWizard()) {
    SetHeaderTitle(GetLocalizationManager().GetText("IDS_WIZARD_ATTACH_DEVICE_FINISH_HEADER"));
  }
}

// Without a context or a known product the image is empty, so whoever draws it has to accept that.
ui::Image WizardPageAttachTargetNameFinish::SideImage() {
  WizardExecutionContext* context = Context();
  const SharedPtr<LumivaneProductInfo> product = context != nullptr ? ProductOfWizardServer(*context) : SharedPtr<LumivaneProductInfo>();
  return product.Get() != nullptr ? product->GetFinishPageImage() : ui::Image();
}

void WizardPageAttachTargetNameFinish::Localize(const ILanguageDataProvider*) {
  LocalizationManager& texts = GetLocalizationManager();
  SetItemText(kTitle, texts.GetText("IDS_WIZARD_ADD_EMPTY_TARGET_TITLE"));
  SetItemText(kLabel, texts.GetText("IDS_WIZARD_ATTACH_DEVICE_FINISH_DEVICE_LABEL"));
  SetItemText(kDetailsCaption, texts.GetText("IDS_WIZARD_ADD_DEVICE_FINISH_PARAMS_LABEL"));
  SetItemText(kFooter, texts.GetText("IDS_WIZARD_ADD_DEVICE_FINISH_NEXT_LABEL"));
}

void WizardPageAttachTargetNameFinish::ShowAeroResult(WizardExecutionContext& context) {
  picture().Show(false);
  for (const int id : {kTitle, kDetails, kFooter}) {
    if (ui::Window* item = GetDlgItem(id)) item->Show(false);
  }
  if (auto* icon = dynamic_cast<ui::Picture*>(GetDlgItem(kIcon))) {
    // The icon keeps its size and goes to the left edge at height 5. The caption starts at x 40,
    // to the right of an image 24 wide.
    const ui::Rect rect = icon->GetRect();
    icon->Move(ui::Rect::FromSize(0, 5, rect.Width(), rect.Height()));
    if (const ui::Image image = LoadAppIcon(kConsoleIcon, kAeroIconSize, kAeroIconSize); !image.IsNull()) {
      icon->SetImage(image);
    }
  }
  // The controls are stacked from top to bottom: the caption spans 5 to 35, the label 45 to 63,
  // and the edit field starts at 65.
  MoveItem(*this, kDetailsCaption, ui::Rect::FromSize(40, 5, 400, 30));
  SetItemText(kDetailsCaption, context.GetParameterValue("TargetName"));
  MoveItem(*this, kLabel, ui::Rect::FromSize(0, 45, 200, 18));
  MoveItem(*this, kEdit, ui::Rect::FromSize(0, 65, 480, 180));
  ui::Window* edit = GetDlgItem(kEdit);
  if (edit == nullptr) return;
  if (!deviceList_.IsCreated()) {
    // Measured after the edit field was moved above, so the list fills the field's new client
    // area. The field is the list's parent window.
    const ui::Size size = edit->GetClientSize();
    deviceList_.Create(edit, kDeviceListId, ui::Rect::FromSize(0, 0, size.width, size.height));
    // The page owns the manager through images_; the list's context gets a plain pointer to it.
    // Both are made in this block, so images_ is set whenever the list exists.
    images_ = std::make_unique<ui::ImageManager>();
    deviceList_.context().SetImageManager(images_.get());
  }
  // Icons of the previous refresh are dropped first, since the numbers start again from 1.
  images_->RemoveAll();
  std::string markup = "<Page><ScrollViewer VerticalScrollBarVisibility='Auto'><StackPanel>";
  const SharedPtr<Connection>& connection = context.GetConnection();
  std::vector<std::string> names;
  SplitString(context.GetParameterValue("attachDevicesToTarget"), names, ",");
  for (size_t i = 0; i < names.size(); ++i) {
    const SharedPtr<Device> device =
        connection.Get() != nullptr && !names[i].empty() ? connection->FindDevice(names[i]) : SharedPtr<Device>();
    // Empty names and devices the connection does not know get no row. Their numbers stay unused:
    // for "a,b,c" with b unknown, the icons and rows are numbered 1 and 3.
    if (device.Get() == nullptr) continue;
    images_->SetIcon(static_cast<uint32_t>(i + 1), device->GetTypeSmallIcon());
    markup += DeviceRow(i + 1, device->GetDeviceName());
  }
  markup += "</StackPanel></ScrollViewer></Page>";
  // Set last, when the icons the rows refer to are already registered.
  deviceList_.SetMarkupText(markup);
}

// Here the edit field holds the alias as text, whereas the Aero layout uses it as the frame of the
// device list.
void WizardPageAttachTargetNameFinish::ShowClassicResult(WizardExecutionContext& context) {
  SetItemText(kEdit, context.GetParameterValue("TargetAlias"));
  SetItemText(kDetails, "");
  if (auto* icon = dynamic_cast<ui::Picture*>(GetDlgItem(kIcon))) icon->SetImage(LoadAppIcon(kConsoleIcon, 0, 0));
  FitPicture();
}

void WizardPageAttachTargetNameFinish::RefreshControls() {
  IWizardExecutionController* controller = GetExecutionController();
  if (WizardExecutionContext* context = Context()) {
    // A context is obtained through the controller, so the controller is not null inside this
    // branch.
    if (controller->IsAeroWizard()) {
      ShowAeroResult(*context);
    } else {
      ShowClassicResult(*context);
    }
  }
  // The qualified call goes straight to the template's version, and it runs without a context too.
  WizardPageTemplate::RefreshControls();
}
