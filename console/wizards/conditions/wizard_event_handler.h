#pragma once

#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

class IWizardPage;
class WizardEventCondition;
class WizardPageControl;
class WizardPageOperation;

// The events a wizard control raises ("eventType").
enum WizardEventType : int {
  kWizardEventNone = 0,
  kWizardEventValueChanged = 1,
  kWizardEventValueChanging = 2,
  kWizardEventStateChanged = 3,
  kWizardEventButtonClicked = 4,
};

// The WizardEventType of an "eventType" text (any case); 0 for an empty or unknown one.
int ParseWizardEventType(const std::string& name);

// The page and control an event happened on; either may be null.
struct WizardEventArgs {
  IWizardPage* page = nullptr;
  WizardPageControl* control = nullptr;
};

// What a control does when it raises one event (an `event` element): unconditional page
// operations (`do`) first, then each `if` whose condition the value answers. Read once with
// its control's description and shared by the control's clones; user-interface thread.
class WizardEventHandler : public ISerializable {
 public:
  using Operations = std::vector<SharedPtr<WizardPageOperation>>;
  using Conditions = std::vector<SharedPtr<WizardEventCondition>>;

  explicit WizardEventHandler(int eventType = kWizardEventValueChanged);
  ~WizardEventHandler() override;
  bool Save(const xml::XmlElement&) const override { return true; }
  // Reads the `if` and `do` children in order (other children skipped).
  bool Load(const xml::XmlElement& element) override;
  // Runs the operations and then the conditions against the page's wizard; nothing without a
  // page or a wizard. The first operation that does not complete ends its own list only.
  void Run(const WizardEventArgs& args);
  void AddOperation(const SharedPtr<WizardPageOperation>& operation);
  void AddCondition(const SharedPtr<WizardEventCondition>& condition);
  int GetEventType() const { return eventType_; }

 private:
  int eventType_;
  SharedPtr<Operations> operations_;
  SharedPtr<Conditions> conditions_;
};
