#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/plugins/expressions/localizable_description.h"
#include "console/wizards/controls/wizard_control_descriptor.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"
#include "platform/ui/window/geometry.h"

class ControlRenderContext;
class IWizardExecutionContext;
class WizardExecutionContext;
class WizardPageTemplate;
class ZIZText;
class ZIZType;
namespace ui {
class Window;
}  // namespace ui

// How coded wizards make a control without XML.
struct WizardControlSettings {
  std::string id;
  std::string paramName;
  std::string captionText;
  std::string paramCaption;
  std::string valueText;
  bool enabled = true;
  bool visible = true;
  bool actual = true;
  bool isLocal = false;
  bool editable = true;
  int captionPosition = WizardPageControlCaption::kLeft;
};

// The base of every control on a wizard page, in a panel or in a described dialog: its
// description, its binding to one parameter of the wizard's execution context, its placement
// with a caption, its events and validators. The control classes fill the abstract operations:
// they hold a typed value, load it from the context, show it in their windows and read it back.
//
// Controls read from a description are templates; every open page works on clones (Clone),
// which share the template's event handlers and validators. A control owns the windows it
// creates; its page is not owned and is forgotten when the page goes (DetachFromPage).
// User-interface thread only.
class WizardPageControl : public ISerializable, public ILocalizableDescription {
  friend class RefreshComboPlacement;

 public:
  // Event codes the page routes to its controls: 1 to 4 the events of WizardEventType, the
  // others commands of their own.
  static constexpr int kRefreshEvent = 7;

  WizardPageControl();
  explicit WizardPageControl(const WizardControlSettings& settings);
  ~WizardPageControl() override;
  WizardPageControl& operator=(const WizardPageControl&) = delete;

  // --- events and the window's state
  virtual bool HandleEvent(int code);
  // Stores the window's value, then runs the event's handler.
  virtual bool FireEvent(int code);
  virtual bool IsRendered() const { return rendered_; }
  // Left out of its page for want of a window id: it has no window, so nothing the page does
  // on leaving (validators, the history) takes it into account.
  bool IsLeftOut() const { return leftOut_; }
  void LeaveOut() { leftOut_ = true; }
  // The base placement every subclass starts with; nothing (true) when rendered already or
  // without a layout context or parent.
  virtual bool PlaceOnPage(ControlRenderContext* context);
  // Called after the page was entered: `returning` when it was entered again moving back.
  virtual void OnPageUpdate(IWizardExecutionContext*, bool /*returning*/) {}
  virtual void SetVisible(bool show);
  virtual void SetFocus();
  virtual void SelectText(bool /*selectAll*/) {}
  // With an item, subclasses with items (radio groups) enable only that one.
  virtual void SetEnabled(bool enable, const std::string& item = std::string());
  virtual void SetValue(const std::string& text);
  virtual void SetCaption(const std::string& text);
  virtual bool SetActual(bool actual);
  virtual void Notify(const std::string& /*name*/, const std::string& /*value*/) {}
  virtual bool IsEnabled() const;
  virtual void MoveTo(int x, int y);
  virtual void SetIntValue(int);
  // The window shows another value than the held one.
  virtual bool IsValueChanged() const = 0;
  // Codes 1 and 2: false when the value did not change, else stores it; other codes: true.
  virtual bool CheckChange(int code);
  virtual void GetRenderHeight(ControlRenderContext*, ui::Size&) {}
  virtual void GetRenderWidth(ControlRenderContext*, int&) {}
  virtual void GetRenderOrigin(ControlRenderContext*, ui::Point&) {}
  // Creates the caption window at the layout cursor and moves the cursor past it; the caption
  // size is (0, 0) and nothing is created for an empty caption text.
  virtual void CreateCaption(ControlRenderContext* context, const ui::Size& controlSize,
                             ui::Size& captionSize);
  virtual void AdvanceLayout(ControlRenderContext*, const ui::Size&) {}
  // Evaluates the description's paramName against the context: the parameter the control binds.
  virtual void EvaluateValue(IWizardExecutionContext* context);
  // The bounding size of the control's windows.
  virtual void GetChildWindowsSize(ui::Size& size) const;
  virtual void GetCaptionSize(ui::Size& size) const;
  virtual bool HandleCommand(int /*code*/, int /*windowId*/) { return false; }
  // True when not actual or every validator passes; else the first failure's message.
  virtual bool Validate(std::string& errorText);
  virtual void LoadFromContext() = 0;
  virtual void ApplyAutoValue() {}
  virtual ZIZType* GetValueObject() = 0;
  virtual void GetDisplayText(std::string& text) const { text.clear(); }
  virtual void StoreWindowValue() = 0;
  virtual void ShowValue() = 0;
  // Widens a left caption to `width`, moving the control window right by the difference.
  virtual void AlignCaption(int width);
  virtual void AddChildControlsTo(std::vector<SharedPtr<WizardPageControl>>&) {}
  virtual std::string GetWindowText() const;

  bool Save(const xml::XmlElement&) const override { return true; }
  // The description, then "value" (text, linkedParam, autoGenerate, autoText) and historyKey.
  bool Load(const xml::XmlElement& element) override;
  // A new control of the same class made with its copy constructor: the description (sharing
  // handlers and validators) and the bindings, without windows, page or translations.
  virtual WizardPageControl* Clone() const = 0;
  // Translates the caption (when localizable), the parameter caption and the validators.
  void Localize(const ILanguageDataProvider* provider) override;

  // --- binding and lookups
  // The execution context of the wizard that holds the control's page; null off a page.
  WizardExecutionContext* GetExecutionContext() const;
  const std::string& GetParameterName() const { return parameterName_; }
  // The current value of the bound parameter; empty off a page.
  std::string BoundParameterValue() const;
  // The actual flag, and, on a page, whether the wizard shows that page.
  bool IsActual() const;
  bool RunEventHandler(int code);
  bool RaiseIfChanged(int code);
  // Puts the handler under its event code, replacing one that is there.
  void AddEventHandler(const SharedPtr<WizardEventHandler>& handler);
  void AddValidator(const SharedPtr<WizardControlValidator>& validator);
  void SetParentControlId(const std::string& id) { parentControlId_ = id; }
  const std::string& GetParentControlId() const { return parentControlId_; }
  WizardPageTemplate* GetPage() const { return page_; }
  void DetachFromPage() { page_ = nullptr; }
  int GetControlId() const { return controlId_; }
  int GetCaptionId() const { return captionId_; }
  const std::string& GetId() const { return descriptor_.id; }
  bool IsLocal() const { return descriptor_.isLocal; }
  const std::string& GetSummaryGroupId() const { return descriptor_.summaryGroupID; }
  const std::string& GetParamCaption() const { return localizedParamCaption_; }
  const std::string& GetCaption() const { return captionText_; }
  const WizardPageControlPosition& GetPosition() const { return descriptor_.position; }
  const WizardControlDescriptor& GetDescriptor() const { return descriptor_; }
  const std::string& GetValueText() const { return valueText_; }
  const std::string& GetLinkedParam() const { return linkedParam_; }
  const std::string& GetHistoryKey() const { return historyKey_; }
  bool IsAutoGenerate() const { return autoGenerate_; }
  const std::string& GetAutoText() const { return autoText_; }
  ui::Window* GetControlWindow() const { return controlWindow_; }
  ui::Window* GetCaptionWindow() const { return captionWindow_; }

 protected:
  WizardPageControl(const WizardPageControl& other);
  WizardControlDescriptor& Descriptor() { return descriptor_; }
  // Takes ownership of the control's main window, made with `id`.
  void SetControlWindow(std::unique_ptr<ui::Window> window, int id);
  // Takes ownership of the caption window of a control that makes its own, made with `id`.
  void SetCaptionWindow(std::unique_ptr<ui::Window> window, int id);
  // Takes ownership of a further window of the control (a spinner, a side button).
  void OwnWindow(std::unique_ptr<ui::Window> window);
  // Where a window that takes rows of its own goes (a list, a tree): its id, its place, and how
  // far the cursor moves down past it and its caption.
  struct PlaceBelowCaption {
    int id = 0;
    ui::Rect rect;
    int advance = 0;
  };
  // Takes an id for `window` under `baseId` (false when the range up to `lastId` is full, as
  // AllocateRoutedWindowId) and places it at the cursor with the position's width (-2: the row)
  // and height (-1: the list height), below the caption, which it creates when there is one.
  bool PlaceBelowItsCaption(ControlRenderContext& context, ui::Window* window, uint16_t baseId,
                            int lastId, PlaceBelowCaption& place);
  void SetRendered() { rendered_ = true; }
  // A reload of a text value: a non-empty bound parameter becomes `value` (a change when it
  // differs, case as `value` compares); an empty one gives `fallback`, which always counts as a
  // change. True on a change.
  bool ReloadText(ZIZText& value, const std::string& fallback) const;

 private:
  WizardControlDescriptor descriptor_;
  int captionId_ = 0;
  int controlId_ = 0;
  std::string valueText_;
  bool autoGenerate_ = false;
  std::string autoText_;
  WizardPageTemplate* page_ = nullptr;
  std::string localizedParamCaption_;
  std::string captionText_;
  std::string parameterName_;
  std::string linkedParam_;
  bool rendered_ = false;
  bool leftOut_ = false;
  std::vector<std::unique_ptr<ui::Window>> windows_;
  ui::Window* captionWindow_ = nullptr;
  ui::Window* controlWindow_ = nullptr;
  std::string parentControlId_;
  // The events whose handlers are running, innermost last; a clone starts with none.
  std::vector<int> runningEvents_;
  std::string historyKey_;
};
