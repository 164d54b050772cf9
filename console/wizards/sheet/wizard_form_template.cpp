/*
 * Implements the wizard sheet: it moves between pages past hidden ones, sets buttons and captions,
 * collects page parameters in an execution context and fits the header picture. A press of Next is
 * meant to validate and store the page before the move; the entered page is recorded through
 * SetCurrentPage, and UpdateButtons then tells it from which side it came. The recorded index and
 * the previous index are shared by navigation, buttons and removal, so each change of the page
 * list has to bring them up to date. The context refers back to the sheet from initialization
 * until the window is destroyed. Plug-in pages join through the same AddPage as coded ones and are
 * released when the plug-in changes or the window goes.
 */
#include "console/wizards/sheet/wizard_form_template.h"

#include <exception>

#include "console/backup/model/backup_server.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/snapin_item.h"
#include "console/controller/wait_dialog_thread.h"
#include "console/controller/window_manager.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/lumivane_product_descriptor.h"
#include "console/model/lumivane_product_info.h"
#include "console/plugins/loader/plugin.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/services/options/options_view.h"
#include "console/wizards/controls/wizard_context_parameter.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "console/wizards/sheet/wizard_pages_registrator.h"
#include "foundation/values/text_compare.h"
#include "foundation/values/ziz_type.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/static_text.h"
#include "platform/ui/desktop/help.h"

namespace {

// The wait panel: its dialog template, text, picture, animation and cancel label, and mode.
constexpr int kWaitTemplate = 170;
constexpr int kWaitText = 1022;
constexpr int kWaitPicture = 2006;
constexpr unsigned kWaitAnimation = 402;
constexpr int kWaitCancelLabel = 2004;
constexpr int kWaitMode = 2;

std::string Text(const char* key) { return GetLocalizationManager().GetText(key); }

// The help file of the product of the server selected in the navigation tree, else of the
// product of the selected item's backup server; empty when neither names one.
std::string SelectedProductHelpFile() {
  ConsoleFrontController* controller = GetFrontController();
  IConsoleTreeViewController* tree =
      controller != nullptr ? controller->GetTreeViewController() : nullptr;
  if (tree == nullptr) return {};
  // Accepts a null product and a product without info; both give an empty name, which callers read
  // as having no help file.
  const auto helpOf = [](const SharedPtr<LumivaneProductDescriptor>& product) {
    const SharedPtr<LumivaneProductInfo> info =
        product.Get() != nullptr ? product->GetProductInfo() : SharedPtr<LumivaneProductInfo>();
    return info.Get() != nullptr ? info->GetHelpFile() : std::string();
  };
  const SharedPtr<Connection> connection = tree->GetSelectedConnection();
  if (connection.Get() != nullptr) {
    // A connection whose product names no help file does not end the search: the selected item's
    // backup server is asked next.
    if (std::string file = helpOf(connection->GetProductDescriptor()); !file.empty()) return file;
  }
  const SharedPtr<SnapinItem> selected = tree->GetSelectedItem();
  const SharedPtr<BackupServer> server =
      selected.Get() != nullptr ? selected->GetBackupServer() : SharedPtr<BackupServer>();
  return server.Get() != nullptr ? helpOf(server->GetProductDescriptor()) : std::string();
}

// The window the user works in; when none of ours is active, the console's main window.
ui::Window* WizardParentWindow() {
  // Null here means that no window of ours is active, for example at start-up; only then is the
  // main window looked up.
  if (ui::Window* active = ui::Window::GetActiveWindow()) return active;
  ConsoleFrontController* controller = GetFrontController();
  CMainFrame* frame = controller != nullptr ? controller->GetMainFrame() : nullptr;
  return frame != nullptr ? ui::Window::FromHandle(frame->GetMainWindowHandle()) : nullptr;
}

}  // namespace

// Builds a path into a compiled help file: folder, file, "::/" and topic. A product file name
// comes without its extension, while the backup file name brings its own. With the topic
// adddevice.htm, no product file and a backup file BackupPluginHelp.chm, the result is the folder
// followed by BackupPluginHelp.chm::/adddevice.htm.
std::string WizardHelpTopic(const std::string& helpId, const std::string& productHelpFile) {
  const std::string folder = GetConfigurationManager().GetHelpFolder();
  const std::string backupFile = ConfigurationManager::GetBackupPluginHelpFile();
  std::string topic = folder;
  if (!helpId.empty()) {
    // The extension is cut off here because the next line appends .chm for both sources. A name
    // without a dot stays whole, since substr then takes everything.
    topic.append(productHelpFile.empty() ? backupFile.substr(0, backupFile.find('.'))
                                         : productHelpFile);
    return topic.append(".chm::/").append(helpId);
  }
  if (productHelpFile.empty()) return topic.append(backupFile).append("::/gettingstarted.htm");
  return topic.append(productHelpFile).append(".chm::/gettingstarted.htm");
}

// The parent is chosen while the base class is being constructed, so the sheet belongs to the
// window active at that time, even if it is run later.
WizardFormTemplate::WizardFormTemplate(int headerMode, bool aero)
    : CLVPropertySheet("", WizardParentWindow(), 0), headerMode_(headerMode) {
  // Aero needs both the caller's wish and the user's option; if either is missing, the sheet takes
  // the Wizard 97 look with its watermark flags.
  const bool aeroAllowed = aero && GetConfigurationManager().GetViewOptions().IsWizardAeroStyleAllowed();
  SetHeaderFlags(aeroAllowed ? ui::psh::kAeroWizard | ui::psh::kWizard | ui::psh::kPropTitle
                             : ui::psh::kWizard97 | ui::psh::kWizard | ui::psh::kWatermark |
                                   ui::psh::kStretchWatermark | ui::psh::kPropTitle);
}

// The context lets go of the sheet and of the parameters, which refer to page controls, before the
// window goes. Destroy is called here because a virtual call made from the base destructor would
// no longer reach this class's overrides.
WizardFormTemplate::~WizardFormTemplate() {
  context_.SetWizard(nullptr);
  context_.GetGenericParameters().Clear();
  waitPanel_.reset();
  Destroy();
}

// Gives null for an index out of range and for a page that is not a WizardPageTemplate, so an
// index of -1 can be passed in and callers test only the result.
WizardPageTemplate* WizardFormTemplate::PageAt(int index) const {
  if (index < 0 || index >= GetPageCount()) return nullptr;
  return dynamic_cast<WizardPageTemplate*>(ui::PropertySheet::GetPage(index));
}

IWizardPage* WizardFormTemplate::GetPage(int index) const { return PageAt(index); }

int WizardFormTemplate::GetActiveIndex() const {
  // A page records itself before the window library makes it the active one, so that a page
  // being activated already counts as active, as the pages expect.
  if (currentIndex_ >= 0 && currentIndex_ < GetPageCount()) return currentIndex_;
  // With no recorded page the library's own index is used; before the window exists there is none,
  // and -1 makes PageAt return null.
  return IsCreated() ? ui::PropertySheet::GetActiveIndex() : -1;
}

// Runs the stages in a fixed order and stops at the first failure: check the controls, store their
// values, call the sheet's hook, run the page validators, run the operations of the step. The
// values are stored before the validators run, so a page refused at a later stage has already
// stored them. With no page there is nothing to refuse.
bool WizardFormTemplate::ValidateActivePage() {
  WizardPageTemplate* page = PageAt(GetActiveIndex());
  if (page == nullptr) return true;
  WizardStepResult result = page->ValidateControls();
  if (!result.succeeded) return false;
  page->StoreControlValues();
  if (!BeforePageValidators(GetActiveIndex())) return false;
  result = page->RunPageValidators();
  if (!result.succeeded) return false;
  return page->RunNextStepOperations().succeeded;
}

namespace {

// Visibility is kept by name, so a page without a name cannot be hidden.
bool IsHidden(const WizardPageTemplate* page, const WizardExecutionContext& context) {
  return page != nullptr && !page->GetPageName().empty() &&
         !context.IsPageVisible(page->GetPageName());
}

}  // namespace

// Returns what the sheet should do: 0 for the ordinary move to the next page, -1 to stay,
// otherwise a resolved step. When hidden pages follow, it activates the target itself and returns
// -1, so that the sheet does not move a second time. In that case a step the page asked for is
// dropped.
int WizardFormTemplate::MoveToNextPage() {
  const int current = GetActiveIndex();
  WizardPageTemplate* page = PageAt(current);
  int step = page != nullptr ? page->GetNextStep().step : 0;
  // Leaves before anything is recorded, so staying on a page does not disturb the previous index.
  if (step == WizardStepResult::kStay) return -1;
  if (step != 0) step = ResolveNextStep(step);
  int next = current + 1;
  if (next < GetPageCount() && IsHidden(PageAt(next), context_)) {
    while (next < GetPageCount() && IsHidden(PageAt(next), context_)) ++next;
    // Every later page is hidden: there is nothing to show, and a hidden page is never shown.
    if (next == GetPageCount()) return -1;
    // Only the order against the new index matters, not the exact page: going from 0 over three
    // hidden pages to 4 records 1, and 1 < 4 means forward. It is written before the activation,
    // so code that runs during SetActivePage already sees it.
    previousIndex_ = current + 1;
    SetActivePage(next);
    return -1;
  }
  previousIndex_ = current;
  return step;
}

// The counterpart of MoveToNextPage: 0 leaves an ordinary step back to the sheet, -1 means that
// the move was made here or is impossible.
int WizardFormTemplate::MoveToPreviousPage() {
  int previous = GetActiveIndex() - 1;
  // On the first page previous is -1, and this test returns before PageAt or the search is used.
  if (previous < 0 || !IsHidden(PageAt(previous), context_)) return 0;
  while (previous >= 0 && IsHidden(PageAt(previous), context_)) --previous;
  // Every earlier page is hidden: nothing to go back to, and a hidden page is never shown.
  if (previous < 0) return -1;
  // After a jump from 0 to 4 the value is 1; coming back makes it 0. That is not below the new
  // index 0, so UpdateButtons reports the page as entered by Back.
  --previousIndex_;
  SetActivePage(previous);
  return -1;
}

void WizardFormTemplate::PrepareActivePage() {
  WizardPageTemplate* page = PageAt(GetActiveIndex());
  if (page == nullptr) return;
  const uint32_t flags = header_flags();
  // The flag is set or cleared anew for each page, so the help of one page does not linger on the
  // next one without a topic.
  SetHeaderFlags(page->GetHelpTopic().empty() ? flags & ~ui::psh::kHasHelp
                                              : flags | ui::psh::kHasHelp);
  // The sheet's static texts may have moved or come since the picture was set.
  FitHeaderPicture();
  if (IWizardPageGenericExtension* extension = page->GetGenericExtension()) {
    extension->LayOutControls();
  }
}

// Derives title, captions and buttons from the active page, then tells the page how it was
// entered. On a final page Finish replaces Back and Next unless keepNavigationOnFinal_ holds, in
// which case they are offered beside it.
void WizardFormTemplate::UpdateButtons() {
  const int current = GetActiveIndex();
  WizardPageTemplate* page = PageAt(current);
  if (current < 0 || page == nullptr) return;
  // Back and Next need exactly 1, while Cancel is allowed by every value other than 0.
  const bool backAllowed = page->IsBackEnabled() == 1;
  const bool nextAllowed = page->IsNextEnabled() == 1;
  const bool cancelAllowed = page->IsCancelEnabled() != 0;
  SetTitle(page->GetTitle());
  SetNextButtonCaption(page->GetNextCaption());
  uint32_t buttons = 0;
  const bool final = IsFinalPage(current);
  if (final) buttons = ui::pswizb::kFinish;
  if (!final || keepNavigationOnFinal_) {
    // The first page gets no Back, whatever the page itself answers.
    if (backAllowed && current > 0) buttons |= ui::pswizb::kBack;
    if (nextAllowed) buttons |= ui::pswizb::kNext;
  }
  EnableWizardButtons(ui::pswizb::kCancel, cancelAllowed ? ui::pswizb::kCancel : 0);
  // A failed run greys Next on the page it ran on (DisableNextButton); the page entered next,
  // and that page when it is entered again, offer it anew, so that Back and Next work again.
  EnableWizardButtons(ui::pswizb::kNext, ui::pswizb::kNext);
  // Posted, not sent, so the new button set takes effect only when the message loop next runs;
  // code that checks the buttons right after a move must let the queue empty first.
  Post(ui::psm::kSetWizardButtons, 0, static_cast<intptr_t>(buttons));
  if (final) SetFinishButtonCaption(page->GetFinishCaption());
  // Equal indexes count as Back: a plain step back from 3 to 2 leaves the recorded 2 unchanged,
  // and 2 < 2 is false.
  page->Post(previousIndex_ < current ? ui::kPageEnteredForward : ui::kPageEnteredBack);
}

void WizardFormTemplate::DisableNextButton() { EnableWizardButtons(ui::pswizb::kNext, 0); }

void WizardFormTemplate::EnableNextButton() {
  EnableWizardButtons(ui::pswizb::kNext, ui::pswizb::kNext);
}

// Index and context page change together. For null, or a page the sheet gives no index for, both
// are reset, so the context does not keep a page that has left the sheet.
void WizardFormTemplate::SetCurrentPage(IWizardPage* page) {
  currentIndex_ = page != nullptr ? GetPageIndex(page->GetPropertyPage()) : -1;
  context_.SetCurrentPage(currentIndex_ >= 0 ? page : nullptr);
}

void WizardFormTemplate::OnPageInitialized(IWizardPage* page) {
  // Only the first initialization of page 0 passes. Localizing has to wait until then because it
  // writes to the sheet's buttons, and repeating it is not needed.
  if (initialized_ || page == nullptr || page != GetPage(0)) return;
  initialized_ = true;
  Localize(nullptr);
  context_.SetCurrentPage(page);
}

void WizardFormTemplate::SetSize(int width, int height) {
  if (IsCreated()) Resize(width, height);
}

// Does nothing without a plug-in. The extension pointer starts as null because a plug-in may leave
// it unset when it has no extension.
void WizardFormTemplate::ReleasePluginPages() {
  IPlugin* plugin = context_.GetPlugin();
  if (plugin == nullptr) return;
  IPluginGenericExtension* extension = nullptr;
  plugin->GetGenericExtension(&extension);
  if (extension != nullptr) extension->ReleasePages();
}

void WizardFormTemplate::SetPlugin(IPlugin* plugin) {
  // Must come before the new plug-in is stored: the release takes the plug-in from the context and
  // would otherwise ask the new one to free the old one's pages.
  ReleasePluginPages();
  context_.SetPlugin(plugin);
}

// The caller gets a bare pointer and does not own it; an empty or unknown name gives null.
ZIZType* WizardFormTemplate::GetGenericParameter(const std::string& name) const {
  if (name.empty()) return nullptr;
  SharedPtr<WizardContextParameter> parameter = context_.GetGenericParameter(name);
  return parameter.Get() != nullptr ? parameter->GetValueObject() : nullptr;
}

void WizardFormTemplate::SetTitle(const std::string& title) {
  // An empty title keeps the present caption, so a page without a title does not blank the window.
  if (!title.empty()) SetText(title);
}

std::string WizardFormTemplate::GetGenericParametersXml() const {
  xml::XmlDocument document;
  document.Create("parameters");
  xml::XmlElement root = document.GetRoot();
  const WizardExecutionContext::GenericParameters& parameters = context_.GetGenericParameters();
  for (int i = 0; i < parameters.GetCount(); ++i) {
    const SharedPtr<WizardContextParameter>& parameter = parameters.GetValueAt(i);
    // Parameters that are not current or not meant for export leave no trace in the document, not
    // even an empty element.
    if (!parameter->IsActual() || !parameter->IsExported()) continue;
    const std::string& name = parameters.GetNameAt(i);
    // The try block sits inside the loop, so one parameter that cannot be written costs only
    // itself and the others still go out.
    try {
      xml::XmlElement element = root.AppendChild(name);
      // A parameter without a value object still gets its element, which stays empty.
      if (const ZIZType* value = parameter->GetValueObject()) {
        value->WriteText(element);
      }
      // A control character or a byte that is no UTF-8 would leave the whole document
      // unreadable: such a value is left out (and not logged: it may be a secret).
      if (!xml::IsReadableXml(element.GetXml())) {
        element.RemoveFromParent();
        GetLogManager().LogError(0,
                                 "Wizard parameter \"%s\" cannot be written as XML: its value "
                                 "holds characters XML cannot carry",
                                 name.c_str());
      }
    } catch (const std::exception& error) {
      // A name no element can carry is left out, never spliced in as text.
      GetLogManager().LogError(0, "Wizard parameter \"%s\" cannot be written as XML: %s",
                               name.c_str(), error.what());
    }
  }
  return document.GetXml();
}

void WizardFormTemplate::RemovePageAt(int index) {
  if (!IsCreated()) return;
  WizardPageTemplate* page = PageAt(index);
  if (page == nullptr) return;
  // The parameters go first, while the page is still part of the sheet and its controls can be
  // walked.
  UnregisterParametersOf(page);
  ui::PropertySheet::RemovePage(index);
  FollowCurrentPage();
}

void WizardFormTemplate::AddPage(IWizardPage* page) {
  if (page == nullptr) return;
  ui::PropertySheet::AddPage(page->GetPropertyPage());
  // Registering also evaluates the controls, so the parameters of a page exist in the context
  // before the page is ever shown.
  RegisterParametersOf(page);
}

// Unlike RemovePageAt, this also works before the window is created.
void WizardFormTemplate::RemovePage(IWizardPage* page) {
  if (page == nullptr) return;
  UnregisterParametersOf(page);
  ui::PropertySheet::RemovePage(page->GetPropertyPage());
  FollowCurrentPage();
}

void WizardFormTemplate::FollowCurrentPage() {
  // A page removed before the current one moves it down, and a removed current page is no
  // page of the sheet any more: the index the navigation reads follows the page itself.
  SetCurrentPage(context_.GetCurrentPage());
}

void WizardFormTemplate::RegisterParametersOf(IWizardPage* page) {
  IWizardPageGenericExtension* extension = page != nullptr ? page->GetGenericExtension() : nullptr;
  if (extension == nullptr) return;
  // A controller that is already attached is kept; the sheet steps in only where there is none.
  if (extension->GetController() == nullptr) extension->AttachController(this);
  WizardExecutionContext::GenericParameters& parameters = context_.GetGenericParameters();
  for (const SharedPtr<WizardPageControl>& control : *page->GetPropertyPage()->GetControls()) {
    // Every control is evaluated, also one without a parameter name or with a name already taken;
    // only the registration below is skipped for those.
    control->EvaluateValue(&context_);
    const std::string& name = control->GetParameterName();
    // The first control to claim a name keeps it. If two pages both use a name such as "host", the
    // parameter stays tied to the control of the page added first.
    if (name.empty() || parameters.Contains(name)) continue;
    parameters.SetValue(name, SharedPtr<WizardContextParameter>(new WizardContextParameter(control)));
  }
}

void WizardFormTemplate::UnregisterParametersOf(IWizardPage* page) {
  if (page == nullptr || page->GetGenericExtension() == nullptr) return;
  WizardExecutionContext::GenericParameters& parameters = context_.GetGenericParameters();
  for (const SharedPtr<WizardPageControl>& control : *page->GetPropertyPage()->GetControls()) {
    const std::string& name = control->GetParameterName();
    if (name.empty()) continue;
    // Only the page's own controls leave: a name another page's control registered stays.
    SharedPtr<WizardContextParameter> parameter = parameters.GetValue(name);
    // Compares the control objects themselves, not their names or values, to tell whose
    // registration this is.
    if (parameter.Get() != nullptr && parameter->GetControl().Get() == control.Get()) {
      parameters.Remove(name);
    }
  }
}

void WizardFormTemplate::SetNextButtonCaption(const std::string& text) {
  SetButtonText(ui::pswizb::kNext, text);
}

void WizardFormTemplate::SetFinishButtonCaption(const std::string& text) {
  SetButtonText(ui::pswizb::kFinish, text);
}

// While work is running a cancel is refused but remembered, so that the running work can look at
// the request and end in its own time.
bool WizardFormTemplate::QueryCancel() {
  if (!busy_) return true;
  cancelRequested_ = true;
  return false;
}

void WizardFormTemplate::Close() {
  // The request is served: a later Next does not close again.
  cancelRequested_ = false;
  // Posting lets the calling code return before the window starts to close.
  Post(ui::msg::kClose);
}

IWizardPage* WizardFormTemplate::FindPage(const std::string& name) {
  if (name.empty()) return nullptr;
  for (int i = 0; i < GetPageCount(); ++i) {
    WizardPageTemplate* page = PageAt(i);
    if (page != nullptr && EqualsIgnoringCase(page->GetPageName(), name)) return page;
  }
  return nullptr;
}

void WizardFormTemplate::ShowWaitPanel(const std::string& first, const std::string& second) {
  // The old panel has to go first: make_unique builds the new one before the assignment would
  // destroy the old, and for a moment two panels would exist.
  waitPanel_.reset();
  waitPanel_ = std::make_unique<WaitDialogThread>(kWaitTemplate, kWaitText, kWaitPicture,
                                                  kWaitAnimation, kWaitCancelLabel, kWaitMode,
                                                  second, first, false, this);
  // Buttons and Cancel are switched off before the panel starts, so nothing can be pressed while
  // it comes up.
  SetWizardButtons(0);
  EnableWizardButtons(ui::pswizb::kCancel, 0);
  waitPanel_->Start();
}

// May be called without a panel showing; the buttons are then simply enabled.
void WizardFormTemplate::HideWaitPanel() {
  if (waitPanel_ != nullptr) waitPanel_->Stop();
  waitPanel_.reset();
  EnableWizardButtons(ui::pswizb::kCancel, ui::pswizb::kCancel);
  SetWizardButtons(ui::pswizb::kBack | ui::pswizb::kNext);
}

void WizardFormTemplate::Localize(const ILanguageDataProvider*) {
  SetButtonText(ui::pswizb::kBack, Text("IDS_WIZARD_BACK_BUTTON_CAPTION"));
  SetButtonText(ui::pswizb::kCancel, Text("IDS_WIZARD_CANCEL_BUTTON_CAPTION"));
  // The sheet may have no Help button, so the result is tested before use.
  if (ui::Window* help = GetDlgItem(ui::sheet_id::kHelp)) {
    help->SetText(Text("IDS_WIZARD_HELP_BUTTON_CAPTION"));
  }
  WizardPageTemplate* page = PageAt(GetActiveIndex());
  // A page's own caption wins over the general text, so localizing while a page is active does not
  // undo its captions.
  SetNextButtonCaption(page != nullptr ? page->GetNextCaption()
                                       : Text("IDS_WIZARD_NEXT_BUTTON_CAPTION"));
  SetFinishButtonCaption(page != nullptr ? page->GetFinishCaption()
                                         : Text("IDS_WIZARD_FINISH_BUTTON_CAPTION"));
}

bool WizardFormTemplate::SetHeaderImage(std::span<const uint8_t> image) {
  if (!ui::PropertySheet::SetHeaderImage(image, HeaderImageFit::kStretchBand)) return false;
  // Fits the picture only after the base class has accepted it, since the band height is 0 without
  // an image.
  FitHeaderPicture();
  return true;
}

// Looks at no more than the first two static texts among the children; other controls do not
// count. Tops of 0 to 200 are accepted, both ends included. With tops of 201 and 60 the first uses
// up a try and the second gives 60; with 201 and 250 the picture's own height is returned.
int WizardFormTemplate::HeaderBandHeight() const {
  if (!HasHeaderImage()) return 0;
  constexpr int kStaticReach = 200;
  int tried = 0;
  for (ui::Window* child : Children()) {
    if (dynamic_cast<ui::StaticText*>(child) == nullptr) continue;
    const int top = child->GetRect().top;
    if (top >= 0 && top <= kStaticReach) return top;
    if (++tried == 2) break;
  }
  return GetHeaderImageHeight();
}

void WizardFormTemplate::FitHeaderPicture() { SetHeaderPictureHeight(HeaderBandHeight()); }

// Lets the plug-in of the context fill a temporary list and adds its pages in that order. False
// means that there is no plug-in, that it reported an error, or that it gave no usable page; after
// an error nothing is added.
bool WizardFormTemplate::AddPluginWizardPages(const std::string& title, const std::vector<std::string>* hiddenPages) {
  IPlugin* plugin = context_.GetPlugin();
  if (plugin == nullptr) return false;
  WizardPagesRegistrator pages;
  if (plugin->RegisterWizardPages(context_.GetRunWizardName(), &context_, &pages, hiddenPages) != 0) return false;
  bool added = false;
  for (IWizardPage* page : pages.GetPages()) {
    // Null entries are skipped and do not count as added.
    if (page == nullptr) continue;
    // Attaching gives the page its title and, for a page the plug-in coded, its wizard.
    page->GetPropertyPage()->AttachToWizard(this, title);
    SetTitle(title);
    // Comes after the attaching, so the page already has its title when its parameters are
    // registered.
    AddPage(page);
    added = true;
  }
  return added;
}

int WizardFormTemplate::GetActiveTemplateId() const {
  IWizardPage* page = GetPage(GetActiveIndex());
  return page != nullptr ? page->GetPropertyPage()->GetTemplateId() : -1;
}

bool WizardFormTemplate::SetHeaderImage(const ui::Image& image) {
  if (!ui::PropertySheet::SetHeaderImage(image, HeaderImageFit::kStretchBand)) return false;
  FitHeaderPicture();
  return true;
}

void WizardFormTemplate::JoinWindowManager() {
  // Guards against a double registration if this runs more than once; marking the wizard as open
  // and setting it in the context are simply repeated.
  if (!registered_) GetWindowManager().RegisterWindow(this);
  registered_ = true;
  GetWindowManager().SetWizardOpen(this, true);
  context_.SetWizard(this);
}

bool WizardFormTemplate::OnInitDialog() {
  // Joining comes before the base class initializes, so code that runs during that step already
  // finds the wizard in the context.
  JoinWindowManager();
  return CLVPropertySheet::OnInitDialog();
}

void WizardFormTemplate::OnDestroy() {
  // The plug-in is reached through the context and its pages belong to this sheet, so they are
  // released first, before the sheet is unregistered and detached.
  ReleasePluginPages();
  if (registered_) GetWindowManager().UnregisterWindow(this);
  registered_ = false;
  GetWindowManager().SetWizardOpen(this, false);
  context_.SetWizard(nullptr);
  CLVPropertySheet::OnDestroy();
}

void WizardFormTemplate::OnHelpCommand() {
  WizardPageTemplate* page = PageAt(GetActiveIndex());
  // Without an active page the topic is empty, and help opens at the start topic of the product or
  // of the backup help file.
  const std::string helpId = page != nullptr ? page->GetHelpTopic() : std::string();
  ui::ShowHelpTopic(WizardHelpTopic(helpId, SelectedProductHelpFile()));
}
