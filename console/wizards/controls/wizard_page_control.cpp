/*
 * Carries a wizard control from its description to its windows on a page and back to a stored
 * value. Load or the settings constructor fills the descriptor, Localize makes the texts that are
 * shown, and EvaluateValue makes the parameter name that lookups in the execution context use.
 * PlaceOnPage finds the page and prepares the layout cursor; after it the placement methods create
 * windows, which windows_ owns while captionWindow_ and controlWindow_ only point at two of them.
 * FireEvent stores the window's value before the handler runs, so handlers work with what the user
 * sees.
 */
#include "console/wizards/controls/wizard_page_control.h"

#include <algorithm>

#include "console/pages/controls/control_render_context.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/plugins/expressions/expression.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/wizards/conditions/wizard_event_handler.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/controls/wizard_control_validator.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/controls/static_text.h"
#include "platform/ui/markup/text_metrics.h"
#include "platform/ui/window/window.h"
#include "foundation/values/ziz_text.h"
#include "foundation/xml/element.h"

namespace {

// The caption sits this far below the cursor when it is not lower than its control.
constexpr int kCaptionTopInset = 6;

// A null provider means the application's own localization manager, so Localize can be called
// without one.
const ILanguageDataProvider& TextsOf(const ILanguageDataProvider* provider) {
  return provider != nullptr ? *provider : GetLocalizationManager();
}

}  // namespace

WizardPageControl::WizardPageControl() : WizardPageControl(WizardControlSettings()) {}

// Stands in for Load, so it marks the descriptor as loaded itself. The caption and the parameter
// name are still raw here: GetCaption stays empty until Localize, and GetParameterName until
// EvaluateValue.
WizardPageControl::WizardPageControl(const WizardControlSettings& settings) {
  descriptor_.loaded = true;
  descriptor_.id = settings.id;
  descriptor_.paramCaption = settings.paramCaption;
  descriptor_.paramName = settings.paramName;
  descriptor_.caption.text = settings.captionText;
  descriptor_.caption.position = settings.captionPosition;
  descriptor_.visible = settings.visible;
  descriptor_.enabled = settings.enabled;
  descriptor_.editable = settings.editable;
  descriptor_.actual = settings.actual;
  descriptor_.isLocal = settings.isLocal;
  valueText_ = settings.valueText;
}

// Members not listed here start from their defaults, which leaves a clone unrendered, off any page
// and with ids of 0. The translated captions are not copied either, so a clone needs its own
// Localize call before CreateCaption, which creates nothing for an empty text. A new member that
// belongs to the description or the binding has to be added to this list, or clones lose it.
WizardPageControl::WizardPageControl(const WizardPageControl& other)
    : ISerializable(other),
      ILocalizableDescription(other),
      descriptor_(other.descriptor_),
      valueText_(other.valueText_),
      autoGenerate_(other.autoGenerate_),
      autoText_(other.autoText_),
      parameterName_(other.parameterName_),
      linkedParam_(other.linkedParam_),
      parentControlId_(other.parentControlId_),
      historyKey_(other.historyKey_) {}

WizardPageControl::~WizardPageControl() = default;

bool WizardPageControl::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  descriptor_.Load(element);
  const xml::XmlElement value = FirstChildNamed(element, "value", false);
  if (value.IsValid()) {
    valueText_ = value.GetText();
    // A missing or empty linkedParam keeps the value the control already had, while autoGenerate
    // and autoText are reset to their defaults.
    const std::string linked = value.GetAttribute("linkedParam", "");
    if (!linked.empty()) linkedParam_ = linked;
    autoGenerate_ = value.GetAttributeBool("autoGenerate", false);
    autoText_ = value.GetAttribute("autoText", "");
  }
  historyKey_ = element.GetAttribute("historyKey", "");
  return true;
}

void WizardPageControl::Localize(const ILanguageDataProvider* provider) {
  const ILanguageDataProvider& texts = TextsOf(provider);
  const WizardPageControlCaption& caption = descriptor_.caption;
  // A caption marked as not localizable is shown as written; otherwise its text is the key of the
  // lookup. An empty text is never looked up.
  captionText_ = caption.localizable && !caption.text.empty() ? texts.GetText(caption.text)
                                                              : caption.text;
  if (!descriptor_.paramCaption.empty()) {
    localizedParamCaption_ = texts.GetText(descriptor_.paramCaption);
  }
  for (const auto& validator : *descriptor_.validators) validator->Localize(provider);
}

// Walks from the page to its controller to the context and gives null as soon as one link is
// missing, so callers must test the result.
WizardExecutionContext* WizardPageControl::GetExecutionContext() const {
  if (page_ == nullptr) return nullptr;
  IWizardExecutionController* controller = page_->GetExecutionController();
  return controller != nullptr ? controller->GetExecutionContext() : nullptr;
}

std::string WizardPageControl::BoundParameterValue() const {
  const WizardExecutionContext* context = GetExecutionContext();
  return context != nullptr ? context->GetParameterValue(parameterName_) : std::string();
}

bool WizardPageControl::ReloadText(ZIZText& value, const std::string& fallback) const {
  const std::string text = BoundParameterValue();
  // An empty parameter and a missing context look the same here, and both take the fallback. That
  // path reports a change even when the value already equals the fallback.
  if (text.empty()) {
    value.SetValue(fallback);
    return true;
  }
  // Compared before SetValue, since afterwards the two would be equal and no change could be seen.
  const bool changed = !value.IsEqualToText(text);
  value.SetValue(text);
  return changed;
}

// Off a page, or with the flag cleared, the flag alone decides. On a page without an execution
// context the control counts as actual, because there is nothing that could hide the page.
bool WizardPageControl::IsActual() const {
  if (!descriptor_.actual || page_ == nullptr) return descriptor_.actual;
  const WizardExecutionContext* context = GetExecutionContext();
  return context == nullptr || context->IsPageVisible(page_->GetPageName());
}

// The description's paramName is an expression, so the bound name can depend on the context. The
// result is kept: after a change of the context the control stays on the old parameter until this
// runs again.
void WizardPageControl::EvaluateValue(IWizardExecutionContext* context) {
  Expression name(descriptor_.paramName);
  parameterName_ = name.Evaluate(context);
}

bool WizardPageControl::HandleEvent(int) { return true; }

bool WizardPageControl::FireEvent(int code) {
  StoreWindowValue();
  return RunEventHandler(code);
}

// Returns true only when a handler ran: false means that none is set for the code, or that the
// same code is already being handled. Other codes may nest: while event 1 runs, its handler can
// raise event 2 and runningEvents_ holds 1, 2, but a second 1 from inside is refused.
bool WizardPageControl::RunEventHandler(int code) {
  auto found = descriptor_.events->find(code);
  if (found == descriptor_.events->end() || found->second.Get() == nullptr) return false;
  // A handler whose operations raise the same event of this control again (setting its own
  // value, or a value whose handler sets this one) would call itself until the stack runs out:
  // the event raised again while its handler runs is left out.
  if (std::find(runningEvents_.begin(), runningEvents_.end(), code) != runningEvents_.end()) {
    GetLogManager().LogError(0, "Wizard control \"%s\" raised event %d again while handling it; "
                                "the repeat is skipped", parameterName_.c_str(), code);
    return false;
  }
  runningEvents_.push_back(code);
  // Removes the code on every way out, an exception from the handler included; otherwise the event
  // would stay blocked for the rest of the control's life. Nested runs end innermost first, so the
  // last entry is the one to remove.
  struct RunningEventMark {
    std::vector<int>& running;
    ~RunningEventMark() { running.pop_back(); }
  } mark{runningEvents_};
  found->second->Run(WizardEventArgs{page_, this});
  return true;
}

bool WizardPageControl::CheckChange(int code) {
  if (code != kWizardEventValueChanged && code != kWizardEventValueChanging) return true;
  if (!IsValueChanged()) return false;
  StoreWindowValue();
  return true;
}

// Uses RunEventHandler and not FireEvent because CheckChange has already stored a changed value.
// An unchanged value stops the event before its handler.
bool WizardPageControl::RaiseIfChanged(int code) {
  return CheckChange(code) && RunEventHandler(code);
}

void WizardPageControl::AddEventHandler(const SharedPtr<WizardEventHandler>& handler) {
  if (handler.Get() == nullptr) return;
  (*descriptor_.events)[handler->GetEventType()] = handler;
}

void WizardPageControl::AddValidator(const SharedPtr<WizardControlValidator>& validator) {
  descriptor_.AddValidator(validator);
}

// The text is not used at this level: the window's current value is stored and the value-changed
// handler runs.
void WizardPageControl::SetValue(const std::string&) { FireEvent(kWizardEventValueChanged); }

void WizardPageControl::SetCaption(const std::string&) { FireEvent(kWizardEventValueChanged); }

bool WizardPageControl::SetActual(bool actual) {
  descriptor_.actual = actual;
  return actual;
}

void WizardPageControl::SetIntValue(int) { ShowValue(); }

bool WizardPageControl::PlaceOnPage(ControlRenderContext* context) {
  // The rendered test keeps a second call from moving the cursor by the offsets again.
  if (rendered_ || context == nullptr || context->GetParent() == nullptr) return true;
  // The parent need not be a wizard page; then page_ is null, and the lookups that go through the
  // page give empty results.
  page_ = dynamic_cast<WizardPageTemplate*>(context->GetParent());
  WizardPageControlPosition& position = descriptor_.position;
  // Zero means not given, and is replaced in the descriptor by the codes the layout reads: -2 is
  // the rest of the row for a width, -1 the default height.
  if (position.width == 0) position.width = -2;
  if (position.height == 0) position.height = -1;
  // The top offset counts twice, as the shipped descriptions were laid out with.
  if (position.offsetTop > 0) context->Offset(0, MultiplyHeld(position.offsetTop, 2));
  if (position.offsetLeft > 0) context->Offset(position.offsetLeft, 0);
  WizardPageControlCaption& caption = descriptor_.caption;
  if (caption.width == 0) caption.width = -1;
  if (caption.height == 0) caption.height = -1;
  // Saved after the offsets have moved the cursor, so the saved bounds include them.
  if (position.keepRenderLine) context->PushBounds();
  return true;
}

// The caption's id is derived from controlId_, so the control window has to be set first for the
// two ids to belong together.
void WizardPageControl::CreateCaption(ControlRenderContext* context, const ui::Size& controlSize,
                                      ui::Size& captionSize) {
  captionSize = ui::Size{0, 0};
  if (captionText_.empty() || context == nullptr || context->GetParent() == nullptr) return;
  const WizardPageControlCaption& caption = descriptor_.caption;
  // Measured without the mnemonic marks, which take no room on screen, though the window gets the
  // text with them. A positive width or height in the description overrides the measured one.
  ui::Size size = ui::markup::MeasureText(ui::StripMnemonics(captionText_), ui::markup::FontSpec());
  if (caption.width > 0) size.width = caption.width;
  if (caption.width == -2 && caption.position == WizardPageControlCaption::kAbove) {
    size.width = context->GetAvailableWidth();
  }
  if (caption.height > 0) size.height = caption.height;
  int top = context->y();
  if (caption.position == WizardPageControlCaption::kLeft) {
    // Centres a caption that is lower than its control: 13 high beside 21 gives (21 - 13) / 2 = 4
    // pixels down. One of equal or greater height gets the fixed inset instead.
    top += size.height < controlSize.height ? (controlSize.height - size.height) / 2
                                            : kCaptionTopInset;
  }
  auto window = std::make_unique<ui::StaticText>();
  const int id = page_ != nullptr ? page_->AllocateCaptionId(controlId_, window.get()) : 0;
  uint32_t style = descriptor_.visible ? 0 : ui::cs::kHidden;
  if (!descriptor_.enabled) style |= ui::cs::kDisabled;
  window->Create(context->GetParent(), id, captionText_,
                 ui::Rect::FromSize(context->x(), top, size.width, size.height), style);
  captionId_ = id;
  captionWindow_ = window.get();
  windows_.push_back(std::move(window));
  if (caption.position == WizardPageControlCaption::kLeft) {
    context->AdvanceX(size.width);
  } else {
    context->AdvanceY(size.height);
  }
  captionSize = size;
}

// The plain pointer is taken before the move, which leaves the parameter empty. It stays valid as
// long as the control, since windows_ gives up no entry earlier.
void WizardPageControl::SetControlWindow(std::unique_ptr<ui::Window> window, int id) {
  controlId_ = id;
  controlWindow_ = window.get();
  windows_.push_back(std::move(window));
}

void WizardPageControl::SetCaptionWindow(std::unique_ptr<ui::Window> window, int id) {
  captionId_ = id;
  captionWindow_ = window.get();
  windows_.push_back(std::move(window));
}

void WizardPageControl::OwnWindow(std::unique_ptr<ui::Window> window) {
  windows_.push_back(std::move(window));
}

bool WizardPageControl::PlaceBelowItsCaption(ControlRenderContext& context, ui::Window* window,
                                             uint16_t baseId, int lastId, PlaceBelowCaption& place) {
  // Taken before anything else, so a full range returns with the cursor unmoved and no caption
  // created.
  place.id = AllocateRoutedWindowId(*this, baseId, lastId, window);
  if (place.id == WizardPageTemplate::kNoIdLeft) return false;
  const WizardPageControlPosition& position = descriptor_.position;
  // Read before OffsetByPosition moves the cursor, as position.x is added here and would otherwise
  // count twice. The available width below is read after the move, so it is what remains from the
  // shifted cursor.
  const int left = AddHeld(context.x(), position.x);
  int top = context.y();
  OffsetByPosition(context, position);
  const int width = position.width != -2 ? position.width : context.GetAvailableWidth();
  const int height = position.height != -1 ? position.height : LayoutMetric(context, WizardMetric::kListHeight);
  const int spacing = LayoutMetric(context, WizardMetric::kSmallVerticalGap);
  int captionHeight = 0;
  if (!captionText_.empty()) {
    // Measured against the width of the window, so a long caption wraps and its height covers all
    // its lines.
    captionHeight = ui::markup::MeasureText(ui::StripMnemonics(captionText_), ui::markup::FontSpec(), width).height;
    auto caption = std::make_unique<ui::StaticText>();
    // Uses place.id because controlId_ is not set yet: the caller creates the main window after
    // this returns.
    const int captionId = page_ != nullptr ? page_->AllocateCaptionId(place.id, caption.get()) : 0;
    caption->Create(context.GetParent(), captionId, captionText_, ui::Rect::FromSize(left, top, width, captionHeight),
                    descriptor_.visible ? 0 : ui::cs::kHidden);
    SetCaptionWindow(std::move(caption), captionId);
    top = AddHeld(top, captionHeight + spacing + 2);
  }
  place.rect = ui::Rect::FromSize(left, top, width, height);
  // The spacing counts even without a caption: with a gap of 4 and a height of 100 the cursor
  // moves 104 pixels, and 117 with a caption 13 high.
  place.advance = AddHeld(captionHeight + spacing, height);
  return true;
}

void WizardPageControl::GetChildWindowsSize(ui::Size& size) const {
  ui::Rect bounds;
  bool any = false;
  for (const auto& window : windows_) {
    if (!window->IsCreated()) continue;
    const ui::Rect rect = window->GetRect();
    // The first created window starts the bounds. Merging it with the empty rectangle could
    // stretch them to the origin: a window from 100 to 150 would then measure 150 wide and not 50.
    if (!any) {
      bounds = rect;
      any = true;
      continue;
    }
    bounds.left = std::min(bounds.left, rect.left);
    bounds.top = std::min(bounds.top, rect.top);
    bounds.right = std::max(bounds.right, rect.right);
    bounds.bottom = std::max(bounds.bottom, rect.bottom);
  }
  size = ui::Size{bounds.Width(), bounds.Height()};
}

void WizardPageControl::GetCaptionSize(ui::Size& size) const {
  if (captionWindow_ == nullptr || !captionWindow_->IsCreated()) {
    size = ui::Size{0, 0};
    return;
  }
  const ui::Rect rect = captionWindow_->GetRect();
  size = ui::Size{rect.Width(), rect.Height()};
}

void WizardPageControl::AlignCaption(int width) {
  if (width == 0 || captionWindow_ == nullptr || !captionWindow_->IsCreated() ||
      descriptor_.caption.position == WizardPageControlCaption::kAbove) {
    return;
  }
  const ui::Rect caption = captionWindow_->GetRect();
  // Keeps the control's right edge in place: with a caption 80 wide, a control at 80 that is 200
  // wide and a target of 100, the difference is 20, so the control goes to 100 and becomes 180
  // wide. A negative difference moves it left and widens it.
  const int difference = width - caption.Width();
  if (difference == 0) return;
  captionWindow_->Move(ui::Rect::FromSize(caption.left, caption.top, width, caption.Height()));
  if (controlWindow_ != nullptr && controlWindow_->IsCreated()) {
    const ui::Rect control = controlWindow_->GetRect();
    controlWindow_->Move(ui::Rect::FromSize(control.left + difference, control.top,
                                            control.Width() - difference, control.Height()));
  }
}

void WizardPageControl::SetVisible(bool show) {
  // Stored before the page test, so a control hidden before it is placed gets a hidden caption in
  // CreateCaption.
  descriptor_.visible = show;
  if (page_ == nullptr) return;
  if (captionWindow_ != nullptr && captionWindow_->IsCreated()) captionWindow_->Show(show);
  if (controlWindow_ != nullptr && controlWindow_->IsCreated()) controlWindow_->Show(show);
}

void WizardPageControl::SetEnabled(bool enable, const std::string&) {
  descriptor_.enabled = enable;
  if (page_ == nullptr) return;
  if (captionWindow_ != nullptr && captionWindow_->IsCreated()) captionWindow_->Enable(enable);
  if (controlWindow_ == nullptr || !controlWindow_->IsCreated()) return;
  // The descriptor keeps what was asked for, while the window is enabled only if the control is
  // not read-only and its parent control is enabled. The caption follows the request alone. The
  // parent is looked at only during this call, so a later change of the parent needs another call
  // for this control.
  bool windowEnabled = enable && !descriptor_.readonly;
  if (windowEnabled && !parentControlId_.empty()) {
    SharedPtr<WizardPageControl> parent = page_->FindControl(parentControlId_);
    if (parent.Get() != nullptr && !parent->IsEnabled()) windowEnabled = false;
  }
  if (controlWindow_->IsEnabled() != windowEnabled) controlWindow_->Enable(windowEnabled);
}

bool WizardPageControl::IsEnabled() const {
  // The window's state wins over the flag, so a control held back by its parent or by read-only
  // answers false, and its own children are held back in turn.
  return controlWindow_ != nullptr && controlWindow_->IsCreated() ? controlWindow_->IsEnabled()
                                                                  : descriptor_.enabled;
}

void WizardPageControl::SetFocus() {
  if (controlWindow_ != nullptr && controlWindow_->IsCreated()) controlWindow_->SetFocus();
  if (captionWindow_ != nullptr && captionWindow_->IsCreated()) captionWindow_->SetFocus();
}

void WizardPageControl::MoveTo(int x, int y) {
  if (controlWindow_ == nullptr || !controlWindow_->IsCreated()) return;
  const ui::Rect rect = controlWindow_->GetRect();
  controlWindow_->Move(ui::Rect::FromSize(x, y, rect.Width(), rect.Height()));
}

std::string WizardPageControl::GetWindowText() const {
  return controlWindow_ != nullptr && controlWindow_->IsCreated() ? controlWindow_->GetText()
                                                                  : std::string();
}

bool WizardPageControl::Validate(std::string& errorText) {
  errorText.clear();
  if (!IsActual() || leftOut_) return true;
  for (const auto& validator : *descriptor_.validators) {
    // Asked again before each validator, which gets the control itself and may change whether it
    // is actual. A control that stops being actual midway passes, and its remaining validators are
    // not run.
    if (!IsActual()) break;
    if (!validator->Validate(*this)) {
      errorText = validator->GetErrorMessage();
      return false;
    }
  }
  return true;
}
