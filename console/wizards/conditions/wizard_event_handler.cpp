/*
 * Maps event names to types, reads the operations and conditions of an `event` element, and runs
 * them when the event is raised. Direct operations and conditions are kept in two separate lists,
 * so all direct operations run before the first condition is tested, wherever they stand in the
 * XML. A failing operation ends only its own list. All of them work on one execution context,
 * reached through the page of the event's arguments.
 */
#include "console/wizards/conditions/wizard_event_handler.h"

#include "console/controller/operations/console_operation.h"
#include "console/wizards/conditions/wizard_condition.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/operations/wizard_page_operation.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/values/text_compare.h"
#include "foundation/values/ziz_type.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

// The type is the position in the table plus one, so "onvaluechanging" gives 2. The table's order
// must match the event constants, and a new name also needs the loop's limit raised.
int ParseWizardEventType(const std::string& name) {
  static const char* const kNames[] = {"OnValueChanged", "OnValueChanging", "OnStateChanged",
                                       "OnButtonClicked"};
  for (int i = 0; i < 4; ++i) {
    if (EqualsIgnoringCase(name, kNames[i])) return i + 1;
  }
  return kWizardEventNone;
}

namespace {

// Runs the operations in order until one does not complete.
void RunUntilFailure(const WizardEventHandler::Operations& operations,
                     WizardExecutionContext& context) {
  for (const auto& operation : operations) {
    OperationExecutionResult result;
    operation->Execute(context, &result, false);
    // Any code but 1 ends the list; the effects of operations that already ran are not undone.
    if (result.GetResultCode() != 1) return;
  }
}

// An event condition holds when the object's value answers it; the functions that compare
// several objects, and the sub-conditions, play no part here.
bool EventConditionHolds(WizardEventCondition& condition, IWizardExecutionController& controller,
                         WizardExecutionContext& context, WizardPageControl* control) {
  const ZIZType* value = nullptr;
  switch (condition.GetObjectType()) {
    case ConditionTarget::kTargetField:
      // Unlike WizardCondition's own evaluation, there is no fallback to a context parameter: a
      // name with no registered field does not hold.
      if (!controller.HasGenericParameter(condition.GetObjectName())) return false;
      value = controller.GetGenericParameter(condition.GetObjectName());
      break;
    case ConditionTarget::kTargetObject:
      // Without a raising control the value stays null and the condition does not hold, whatever
      // its function.
      if (control != nullptr) value = control->GetValueObject();
      break;
    case ConditionTarget::kNoTarget:
      return false;
  }
  return value != nullptr && value->CheckCondition(condition, context);
}

}  // namespace

WizardEventHandler::WizardEventHandler(int eventType) : eventType_(eventType) {}
WizardEventHandler::~WizardEventHandler() = default;

// Names are compared exactly, and other children are ignored. Loading again adds to the lists.
bool WizardEventHandler::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  const xml::XmlNodeList children = element.GetChildNodes();
  for (int i = 0; i < children.GetCount(); ++i) {
    const xml::XmlElement child = children.GetItem(i);
    if (!child.IsValid()) continue;
    const std::string name = child.GetName();
    if (name == "if") {
      SharedPtr<WizardEventCondition> condition(new WizardEventCondition());
      condition->Load(child);
      AddCondition(condition);
    } else if (name == "do") {
      SharedPtr<WizardPageOperation> operation(new WizardPageOperation());
      operation->Load(child);
      AddOperation(operation);
    }
  }
  return true;
}

void WizardEventHandler::AddOperation(const SharedPtr<WizardPageOperation>& operation) {
  // Created with the first entry; until then the pointer is null, which Run takes as nothing to
  // do.
  if (operations_.Get() == nullptr) operations_ = SharedPtr<Operations>(new Operations());
  operations_->push_back(operation);
}

void WizardEventHandler::AddCondition(const SharedPtr<WizardEventCondition>& condition) {
  if (conditions_.Get() == nullptr) conditions_ = SharedPtr<Conditions>(new Conditions());
  conditions_->push_back(condition);
}

void WizardEventHandler::Run(const WizardEventArgs& args) {
  if (args.page == nullptr) return;
  IWizardExecutionController* controller = args.page->GetPropertyPage()->GetExecutionController();
  if (controller == nullptr) return;
  WizardExecutionContext* context = controller->GetExecutionContext();
  if (context == nullptr) return;
  // A failure in here is not reported, and the conditions below are still tried.
  if (operations_.Get() != nullptr) RunUntilFailure(*operations_, *context);
  if (conditions_.Get() == nullptr) return;
  for (const auto& condition : *conditions_) {
    // Tested only after the operations of earlier conditions ran, so a value they changed can
    // decide this one; the order of conditions matters.
    if (!EventConditionHolds(*condition, *controller, *context, args.control)) continue;
    WizardEventHandler::Operations operations;
    for (int i = 0; i < condition->GetOperationsCount(); ++i) {
      operations.push_back(condition->GetOperation(i));
    }
    // A separate call for each condition, so a failure skips the rest of this one's operations but
    // not the conditions that follow.
    RunUntilFailure(operations, *context);
  }
}
