/*
 * Turns what the sheet and the page's windows report into calls on the wizard's controller and on
 * the page's controls. OnCommand, OnNotify and WindowProc reduce a message to a window id and an
 * event number, and DispatchControlEvent finds the control that takes it. Activation, Next, Back,
 * Finish and Cancel consult the controller, a plain pointer set by a constructor or by
 * AttachToWizard; while it is null they fall back to the toolkit's page. Control values are
 * refreshed by the page-entered messages, apart from the activation itself.
 */
#include "console/wizards/pages/wizard_page_template.h"

#include "console/services/localization/localization_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/report/report_notifications.h"
#include "platform/ui/window/color.h"
#include "platform/ui/wizard/property_sheet.h"

namespace {

// Which command notifications of which window ids become which control event.
struct CommandRoute {
  int code;
  // Both ends belong to the range.
  int first;
  int last;
  // One of the page's Event values; it decides in DispatchControlEvent whether the owner gets
  // RaiseIfChanged or HandleEvent.
  int event;
};

constexpr int kClicked = ui::cmd::kButtonClicked;
constexpr int kCheckStateChanged = 10;
// Compared with the notification code of a command. A scroll message takes its own path through
// WindowProc, and both paths end as kValueChanged.
constexpr int kSliderChanged = 0x114;
// OnNotify treats only lists in this range as lists of controls; one numbered outside it would
// lose both its events and the refusal of greyed rows.
constexpr int kListFirst = 3000;
constexpr int kListLast = 3010;
constexpr int kSliderFirst = 3262;
constexpr int kSliderLast = 3280;
constexpr int kChildButtonFirst = 3131;
constexpr int kChildButtonLast = 3161;
// The list controls' own notice that the selection mark moved.
constexpr int kListMarkMoved = -52;
constexpr ui::Color kExteriorBackground{0xFF, 0xFF, 0xFF};

// OnCommand takes the first row that matches, so rows with the same code must not overlap. One
// window may have several rows: 3031 gives event 1 when it loses the focus and event 2 on each
// edit. Ranges differ by code as well: 3232 is routed for codes 1 and 4, but code 7 stops at 3231.
constexpr CommandRoute kCommandRoutes[] = {
    {kClicked, 3011, 3030, 1},
    {kCheckStateChanged, 3011, 3030, 3},
    {ui::cmd::kEditKillFocus, 3031, 3060, 1},
    {ui::cmd::kEditKillFocus, 3101, 3130, 1},
    {ui::cmd::kEditChange, 3031, 3060, 2},
    {1, 3061, 3080, 1},
    {1, 3222, 3241, 1},
    {1, 3282, 3290, 1},
    {1, 4060, 4079, 1},
    {4, 3061, 3080, 1},
    {4, 3162, 3171, 1},
    {4, 3222, 3241, 1},
    {4, 3282, 3290, 1},
    {7, 3222, 3231, 10},
    {7, 3282, 3290, 10},
    {8, 3162, 3171, 1},
    {kClicked, 3081, 3100, 4},
    {kSliderChanged, kSliderFirst, kSliderLast, 1},
};

bool IsSelected(uint32_t state) { return (state & ui::lvis::kSelected) != 0; }
// The check box is kept in these bits, apart from the selection bit, so the two are compared
// separately.
uint32_t StateImage(uint32_t state) { return state & ui::lvis::kStateImageMask; }

}  // namespace

// The control list is created here and not replaced in this class, which is why the loops below
// use it without a null test. The captions are defaults that a derived page may replace through
// the setters.
WizardPageTemplate::WizardPageTemplate(int templateId)
    : CLVPropertyPage(templateId), templateId_(templateId), controls_(new Controls()) {
  nextCaption_ = GetLocalizationManager().GetText("IDS_WIZARD_NEXT_BUTTON_CAPTION");
  finishCaption_ = GetLocalizationManager().GetText("IDS_WIZARD_FINISH_CLOSE_BUTTON_CAPTION");
  SetFlags(flags() | kPageFlags);
}

WizardPageTemplate::WizardPageTemplate(int templateId, IWizardExecutionController* controller)
    : WizardPageTemplate(templateId) {
  controller_ = controller;
}

WizardPageTemplate::WizardPageTemplate(int templateId, IWizardExecutionController* controller,
                                       const std::string& title, const std::string& headerTitle,
                                       const std::string& headerSubtitle,
                                       const std::string& pageName)
    : WizardPageTemplate(templateId, controller) {
  pageName_ = pageName;
  SetTitle(title);
  SetHeaderTitle(headerTitle);
  SetHeaderSubtitle(headerSubtitle);
}

WizardPageTemplate::~WizardPageTemplate() {
  // The controls are shared and may outlive the page.
  for (const auto& control : *controls_) control->DetachFromPage();
}

int WizardPageTemplate::AllocateControlId(uint16_t, ui::Window*) { return 0; }

int WizardPageTemplate::AllocateControlIdWithin(uint16_t baseId, int lastId, ui::Window* window) {
  // Pages that number their windows by base keep them here: the last one tells whether another
  // fits, before the new window is recorded.
  const std::vector<ui::Window*>& windows = windowsByBaseId_[baseId];
  // back() needs a non-empty list, so the emptiness test comes first. With lastId 3060, a last
  // window numbered 3060 ends here and AllocateControlId is not called.
  if (!windows.empty() && windows.back()->id() >= lastId) return kNoIdLeft;
  const int id = AllocateControlId(baseId, window);
  // Covers pages that hand out ids without recording windows in the map. The 0 of the base
  // AllocateControlId passes for any lastId from 0 up.
  return id <= lastId ? id : kNoIdLeft;
}
int WizardPageTemplate::AllocateCaptionId(int, ui::Window*) { return 0; }

void WizardPageTemplate::AttachToWizard(IWizardExecutionController* controller,
                                        const std::string& title) {
  controller_ = controller;
  SetTitle(title);
}

void WizardPageTemplate::AttachToWizard(IWizardExecutionController* controller,
                                        const std::string& title, const std::string& headerTitle,
                                        const std::string& headerSubtitle) {
  // A virtual call: a derived page that replaces the two-argument form also takes part when header
  // texts are given.
  AttachToWizard(controller, title);
  SetHeaderTitle(headerTitle);
  SetHeaderSubtitle(headerSubtitle);
}

void WizardPageTemplate::RefreshControls() {
  IWizardExecutionContext* context =
      controller_ != nullptr ? controller_->GetExecutionContext() : nullptr;
  // Each control finishes all three steps before the next one starts. An unattached page passes a
  // null context on to EvaluateValue.
  for (const auto& control : *controls_) {
    control->EvaluateValue(context);
    control->LoadFromContext();
    control->ShowValue();
  }
}

// Id and parameter name are tested in one pass, so an earlier control that matches by parameter
// name wins over a later one that matches by id. Callers must expect an empty pointer.
SharedPtr<WizardPageControl> WizardPageTemplate::FindControl(const std::string& name) {
  for (const auto& control : *controls_) {
    if (EqualsIgnoringCase(control->GetId(), name) ||
        EqualsIgnoringCase(control->GetParameterName(), name)) {
      return control;
    }
  }
  return {};
}

SharedPtr<WizardPageControl> WizardPageTemplate::FindControlById(int windowId) {
  for (const auto& control : *controls_) {
    if (control->GetControlId() == windowId) return control;
  }
  return {};
}

ui::Window* WizardPageTemplate::GetSheetWindow() const {
  return controller_ != nullptr ? controller_->GetSheet() : nullptr;
}

// The index is asked for only once a sheet exists; -1 stands for no sheet.
int WizardPageTemplate::GetActivePageIndex() const {
  return controller_ != nullptr && controller_->GetSheet() != nullptr
             ? controller_->GetActiveIndex()
             : -1;
}

int WizardPageTemplate::DispatchControlEvent(int windowId, int code) {
  // The local pointer shares ownership, so the control stays alive while its handler runs, even if
  // that handler drops it from the page.
  if (SharedPtr<WizardPageControl> owner = FindControlById(windowId); owner.Get() != nullptr) {
    // Events 1 to 4 report a value or a click and go through RaiseIfChanged; 6, 9 and 10 go
    // straight to HandleEvent. An edit's event 2 is thus raised as a change, a drop-down's event
    // 10 is not.
    return code < kWindowCommand ? owner->RaiseIfChanged(code) : owner->HandleEvent(code);
  }
  // Reached for windows that are no control's main window. The first control that accepts ends the
  // search, and only that one raises the event.
  for (const auto& control : *controls_) {
    if (control->HandleCommand(code, windowId)) {
      control->RaiseIfChanged(code);
      return 1;
    }
  }
  return 0;
}

bool WizardPageTemplate::OnInitDialog() {
  const bool initialised = CLVPropertyPage::OnInitDialog();
  // An exterior page (no wizard header) is white, and its texts are drawn on the white; a
  // page outside a sheet keeps the ordinary colours.
  if (HidesHeader() && GetSheetWindow() != nullptr) SetBackgroundColor(kExteriorBackground);
  // Null leaves the choice of language to the page's own Localize. It runs only after the dialog
  // was initialised.
  if (initialised) Localize(nullptr);
  return initialised;
}

bool WizardPageTemplate::OnSetActive() {
  if (controller_ == nullptr) return ui::PropertyPage::OnSetActive();
  // The activation is accepted without making this page current or preparing it.
  if (controller_->IsAeroWizard() && !controller_->IsActivationEnabled()) return true;
  // The controller must know the current page before it prepares the active one. The buttons
  // follow only after the toolkit has agreed, so a refused activation does not update them.
  controller_->SetCurrentPage(this);
  controller_->PrepareActivePage();
  if (!ui::PropertyPage::OnSetActive()) return false;
  controller_->UpdateButtons();
  // Our sheets erase no background of their own: an Aero page reports itself when shown.
  if (controller_->IsAeroWizard()) controller_->OnPageInitialized(this);
  return true;
}

int WizardPageTemplate::OnWizardNext() {
  if (controller_ == nullptr) return ui::PropertyPage::OnWizardNext();
  // While the wizard works (a server question behind its wait panel) the page stays: its
  // values are being used.
  if (controller_->IsBusy()) return -1;
  // The sheet shows the page's buttons once a posted change arrives: a press that comes first
  // (Next pressed twice) would run the Next or Back of a page that has none, a finish page's
  // into the error page after the work was done.
  if (IsNextEnabled() != 1) return -1;
  // Validation comes before the move, so a page that fails it never reaches MoveToNextPage.
  if (!controller_->ValidateActivePage()) return -1;
  const int step = controller_->MoveToNextPage();
  if (step == -1) return -1;
  // Called for its effect only: the controller's step, not the toolkit's answer, decides where the
  // sheet goes.
  ui::PropertyPage::OnWizardNext();
  return step;
}

int WizardPageTemplate::OnWizardBack() {
  if (controller_ == nullptr) return ui::PropertyPage::OnWizardBack();
  if (controller_->IsBusy() || IsBackEnabled() != 1) return -1;
  const int step = controller_->MoveToPreviousPage();
  // Back runs no validation. Step 0 leaves the choice to the toolkit; any other step, -1 included,
  // is returned as it is.
  return step != 0 ? step : ui::PropertyPage::OnWizardBack();
}

bool WizardPageTemplate::OnWizardFinish() {
  if (controller_ != nullptr && controller_->IsBusy()) return false;
  if (!ui::PropertyPage::OnWizardFinish()) return false;
  // The controller hears of the step only when the wizard is idle and the toolkit has accepted the
  // finish.
  if (controller_ != nullptr) controller_->OnExecutionStep();
  return true;
}

bool WizardPageTemplate::OnQueryCancel() {
  // A page that switches Cancel off (a finish page, after the wizard's work is done) refuses it
  // from Escape and the close box as well: the run would end as cancelled.
  if (IsCancelEnabled() == 0) return false;
  // Any nonzero switch gets here, while Next and Back require exactly 1: a value of 2 would allow
  // Cancel but hold the other two.
  return controller_ != nullptr ? controller_->QueryCancel() : ui::PropertyPage::OnQueryCancel();
}

void WizardPageTemplate::Refresh(bool returning) {
  // The toolkit repaints what the refresh changed.
  if (returning) {
    // Does nothing unless a derived page replaces it, so by default going back leaves the control
    // values as they were.
    RefreshControlsOnReturn();
  } else {
    RefreshControls();
  }
}

intptr_t WizardPageTemplate::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case kWindowCommandMessage:
      // The sending window passes its own id in wparam, and its owner receives event 6 through
      // HandleEvent.
      DispatchControlEvent(static_cast<int>(wparam), kWindowCommand);
      return 0;
    case ui::kPageEnteredForward:
      Refresh(false);
      return 0;
    case ui::kPageEnteredBack:
      Refresh(true);
      return 0;
    case ui::msg::kSize:
      if (controller_ != nullptr && controller_->IsAeroWizard()) {
        // Puts the fixed Aero size back on every size message; the message then still goes on to
        // the toolkit.
        controller_->SetSize(kAeroWidth, kAeroHeight);
      }
      break;
    case ui::msg::kHScroll: {
      const int code = ui::LowPart(wparam);
      // lparam carries the slider's handle and is zero for a window's own scroll bar. The id then
      // stays 0, which fails the range test below.
      ui::Window* from = ui::Window::FromHandle(static_cast<ui::WindowHandle>(lparam));
      const int id = from != nullptr ? from->id() : 0;
      if (code >= ui::scroll::kLineUp && code <= ui::scroll::kEndTrack && id >= kSliderFirst &&
          id <= kSliderLast) {
        DispatchControlEvent(id, kValueChanged);
      }
      break;
    }
    default:
      break;
  }
  return ui::PropertyPage::WindowProc(message, wparam, lparam);
}

bool WizardPageTemplate::OnCommand(int id, int code, ui::Window* control) {
  for (const CommandRoute& route : kCommandRoutes) {
    if (route.code == code && id >= route.first && id <= route.last) {
      // The result is ignored: a routed command counts as handled even when no control accepts it.
      DispatchControlEvent(id, route.event);
      return true;
    }
  }
  if (code == kClicked && id >= kChildButtonFirst && id <= kChildButtonLast) {
    // A click on a child button is reported as a value change, and only if the window exists; the
    // command is consumed either way.
    if (GetDlgItem(id) != nullptr) DispatchControlEvent(id, kValueChanged);
    return true;
  }
  return ui::PropertyPage::OnCommand(id, code, control);
}

bool WizardPageTemplate::OnNotify(ui::NotifyHeader& header, intptr_t& result) {
  if (header.code == ui::nm::kHeaderItemClick && header.id_from == 0) {
    // Only the first column produces an event; clicks on other columns are consumed silently.
    if (reinterpret_cast<ui::NotifyHeaderClick&>(header).item == 0) {
      ui::Window* from = ui::Window::FromHandle(header.from);
      DispatchControlEvent(from != nullptr ? from->id() : 0, kHeaderColumnClick);
    }
    result = 0;
    return true;
  }
  // A report list of a control (the partner hosts) tells of a new selection as a value change.
  if (header.id_from >= kListFirst && header.id_from <= kListLast &&
      header.code == ui::rn::kSelectionChanged) {
    DispatchControlEvent(header.id_from, kValueChanged);
    result = 0;
    return true;
  }
  if (header.id_from >= kListFirst && header.id_from <= kListLast &&
      (header.code == ui::nm::kListItemChanging || header.code == ui::nm::kListItemChanged ||
       header.code == kListMarkMoved)) {
    // For a changing notice the result is the answer to the list: 1 refuses the change, 0 lets it
    // happen.
    result = OnListNotify(header);
    return true;
  }
  return ui::PropertyPage::OnNotify(header, result);
}

intptr_t WizardPageTemplate::OnListNotify(ui::NotifyHeader& header) {
  // The cast holds only for list view notices, so OnNotify must filter the codes before calling
  // this.
  auto& change = reinterpret_cast<ui::NotifyListView&>(header);
  auto* list = dynamic_cast<ui::ListView*>(GetDlgItem(header.id_from));
  if (header.code == ui::nm::kListItemChanging) {
    // Rows with colours of their own are greyed: they may be neither chosen nor checked.
    if (list == nullptr || !list->HasRowColors(change.item)) return 0;
    // Only gaining the selection is refused; a greyed row that is already selected can still be
    // deselected.
    if ((change.changed & ui::kListChangedState) != 0 && IsSelected(change.new_state)) return 1;
    if (StateImage(change.new_state) == ui::lvis::kChecked) {
      change.new_state = (change.new_state & ~ui::lvis::kStateImageMask) | ui::lvis::kUnchecked;
      return 1;
    }
    return 0;
  }
  if (header.code == kListMarkMoved) {
    if (list != nullptr) list->SetSelectionMark(change.item);
    DispatchControlEvent(header.id_from, kValueChanged);
    return 0;
  }
  // Changes of text, image or the like raise no event.
  if ((change.changed & ui::kListChangedState) == 0) return 0;
  const bool selected = IsSelected(change.new_state) && !IsSelected(change.old_state);
  const bool deselected = !IsSelected(change.new_state) && IsSelected(change.old_state);
  const uint32_t before = StateImage(change.old_state);
  const uint32_t after = StateImage(change.new_state);
  // Only a switch between unchecked and checked counts. A row that receives its first state image
  // has no earlier check state, so filling a list with check boxes raises no events for it.
  const bool toggled = (before == ui::lvis::kUnchecked && after == ui::lvis::kChecked) ||
                       (before == ui::lvis::kChecked && after == ui::lvis::kUnchecked);
  // One notice raises at most one event, even when selection and check box change together.
  if (selected || toggled) {
    if (list != nullptr) list->SetSelectionMark(change.item);
    DispatchControlEvent(header.id_from, kValueChanged);
  } else if (deselected) {
    // -1 means no marked row. When the selection moves between rows, the notice that comes last
    // decides the mark.
    if (list != nullptr) list->SetSelectionMark(-1);
    DispatchControlEvent(header.id_from, kValueChanged);
  }
  return 0;
}
