#include "console/wizards/controls/wizard_control_verification_task_list.h"

#include <memory>

#include "console/controller/commands/console_command_parameters.h"
#include "console/controller/commands/context/console_command_result.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/wait_dialogs/generic_wait_dlg.h"
#include "console/pages/controls/control_render_context.h"
#include "console/pages/controls/verification/verification_tasks_list_ctrl.h"
#include "console/pages/controls/verification/verification_tasks_list_ctrl_record.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/plugins/loader/plugin.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/wizards/commands/wizard_command_condition.h"
#include "console/wizards/commands/wizard_command_descriptor.h"
#include "console/wizards/conditions/wizard_condition.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "console/wizards/validators/wizard_page_validator.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/window/geometry.h"

namespace {

using Record = VerificationTasksListCtrlRecord;

// A validator condition lists its validators when it has no function, or when it tests a
// wizard field and holds.
bool ValidatorsApply(const WizardControlVerificationTaskList::ValidatorTasks& tasks,
                     IWizardExecutionController* controller) {
  if (tasks.condition->IsUnconditional()) return true;
  return tasks.testsField && tasks.condition->Evaluate(controller);
}

}  // namespace

WizardControlVerificationTaskList::WizardControlVerificationTaskList()
    : validators_(new ValidatorConditions()), commands_(new CommandConditions()) {}
WizardControlVerificationTaskList::WizardControlVerificationTaskList(const WizardControlVerificationTaskList& other)
    : WizardPageControl(other),
      value_(other.value_),
      validators_(other.validators_),
      commands_(other.commands_),
      progressId_(other.progressId_) {}
WizardControlVerificationTaskList::~WizardControlVerificationTaskList() = default;

bool WizardControlVerificationTaskList::Load(const xml::XmlElement& element) {
  if (!WizardPageControl::Load(element)) return false;
  validators_ = SharedPtr<ValidatorConditions>(new ValidatorConditions());
  commands_ = SharedPtr<CommandConditions>(new CommandConditions());
  ForEachChildElement(FirstChildNamed(element, "validators", false), [this](const xml::XmlElement& child) {
    if (EqualsIgnoringCase(child.GetName(), "do")) return;
    SharedPtr<WizardValidatorCondition> condition(new WizardValidatorCondition());
    condition->Load(child);
    validators_->push_back(
        {condition, ParseConditionTarget(child.GetAttribute("objectType", "")) == ConditionTarget::kTargetField});
  });
  ForEachChildElement(FirstChildNamed(element, "commands", false), [this](const xml::XmlElement& child) {
    SharedPtr<WizardCommandCondition> condition(EqualsIgnoringCase(child.GetName(), "if")
                                                    ? new WizardCommandCondition()
                                                    : new WizardCommandConditionEmpty());
    condition->Load(child);
    commands_->push_back(condition);
  });
  return true;
}

void WizardControlVerificationTaskList::Localize(const ILanguageDataProvider* provider) {
  WizardPageControl::Localize(provider);
  const ILanguageDataProvider* texts = provider != nullptr ? provider : &GetLocalizationManager();
  for (const auto& tasks : *validators_) tasks.condition->Localize(texts);
  for (const auto& condition : *commands_) condition->Localize(texts);
}

bool WizardControlVerificationTaskList::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardPageControl::PlaceOnPage(context);
  auto list = std::make_unique<VerificationTasksListCtrl>();
  PlaceBelowCaption place;
  if (!PlaceBelowItsCaption(*context, list.get(), kListBaseId, kLastListId, place)) {
    SetRendered();
    return true;
  }
  list->Create(context->GetParent(), place.id, place.rect);
  list_ = list.get();
  SetControlWindow(std::move(list), place.id);
  const WizardPageControlPosition& position = GetPosition();
  AdvancePastControl(*context, position, place.rect.Width(), place.advance);
  auto progress = std::make_unique<ui::ProgressBar>();
  progressId_ = AllocateRoutedWindowId(*this, kProgressBaseId, kLastProgressId, progress.get());
  if (progressId_ != WizardPageTemplate::kNoIdLeft) {
    progress->Create(context->GetParent(), progressId_, "",
                     ui::Rect::FromSize(context->x(), context->y(), context->GetAvailableWidth(), kProgressHeight));
    progress_ = progress.get();
    OwnWindow(std::move(progress));
    AdvancePastControl(*context, position, context->GetAvailableWidth(), kProgressHeight);
  }
  SetRendered();
  return true;
}

void WizardControlVerificationTaskList::OnPageUpdate(IWizardExecutionContext*, bool returning) {
  if (returning || GetPage() == nullptr) return;
  if (IWizardExecutionController* wizard = GetPage()->GetExecutionController()) wizard->EnableNextButton();
  FillTasks();
}

void WizardControlVerificationTaskList::FillTasks() {
  if (list_ == nullptr || !list_->IsCreated()) return;
  IWizardExecutionController* wizard = GetPage() != nullptr ? GetPage()->GetExecutionController() : nullptr;
  list_->records().RemoveAll();
  tasks_.clear();
  for (const auto& tasks : *validators_) {
    if (!ValidatorsApply(tasks, wizard)) continue;
    for (int i = 0; i < tasks.condition->GetValidatorsCount(); ++i) {
      tasks_.push_back(list_->AddTask(std::make_unique<Record>(tasks.condition->GetValidator(i), Record::kWaiting)));
    }
  }
  for (const auto& condition : *commands_) {
    if (!condition->IsValid() || !condition->Evaluate(wizard)) continue;
    for (int i = 0; i < condition->GetCommandCount(); ++i) {
      tasks_.push_back(list_->AddTask(std::make_unique<Record>(condition->GetCommand(i), Record::kWaiting)));
    }
  }
  list_->Populate();
  if (progress_ != nullptr && progress_->IsCreated()) {
    progress_->SetRange(0, static_cast<int>(tasks_.size()));
    progress_->SetStep(1);
    progress_->SetPos(0);
  }
}

void WizardControlVerificationTaskList::LogContextDump(bool asError) const {
  const WizardExecutionContext* context = GetExecutionContext();
  if (context == nullptr) return;
  std::string dump;
  context->Dump(dump);
  if (asError) {
    GetLogManager().LogError(0, "%s", dump.c_str());
  } else {
    GetLogManager().LogInfo("%s", dump.c_str());
  }
}

bool WizardControlVerificationTaskList::Validate(std::string& errorText) {
  errorText.clear();
  if (!IsActual() || IsLeftOut()) return true;
  if (GetLogManager().IsTraceEnabled()) LogContextDump(false);
  IWizardExecutionController* wizard = GetPage() != nullptr ? GetPage()->GetExecutionController() : nullptr;
  if (wizard != nullptr) wizard->SetBusy(true);
  int passed = 1;
  std::string failure;
  GenericWaitDlg wait(GetLocalizationManager().GetText("IDS_MSG_PLEASE_WAIT"), GetPage());
  wait.AddDelegate([this, &passed, &failure] { passed = RunTasks(failure); }, "");
  wait.DoModal();
  if (wizard != nullptr) wizard->SetBusy(false);
  if (passed != 0) {
    if (list_ != nullptr && list_->IsCreated()) list_->Populate();
    return true;
  }
  errorText = failure;
  return false;
}

void WizardControlVerificationTaskList::ShowState(Record& row, int state) {
  row.SetState(state);
  if (list_ != nullptr) list_->Post(VerificationTasksListCtrl::kRepopulateMessage);
}

void WizardControlVerificationTaskList::Fail(Record& row, const std::string& message, const std::string& details,
                                             std::string& errorText) {
  GetLogManager().LogError(0, "%s. %s", message.c_str(), details.c_str());
  errorText = message + ".\n" + details;
  LogContextDump(true);
  ShowState(row, Record::kFailed);
  IWizardExecutionController* wizard = GetPage() != nullptr ? GetPage()->GetExecutionController() : nullptr;
  if (wizard != nullptr) ui::InvokeOnUiThread([wizard] { wizard->DisableNextButton(); });
}

int WizardControlVerificationTaskList::RunTasks(std::string& errorText) {
  if (progress_ == nullptr || list_ == nullptr) return 1;
  ui::InvokeOnUiThread([this] { progress_->SetPos(0); });
  for (Record* row : tasks_) {
    list_->Send(VerificationTasksListCtrl::kFocusRecordMessage, 0, reinterpret_cast<intptr_t>(row));
    const bool passed = row->GetValidatorTask().Get() != nullptr ? RunValidatorRow(*row, errorText)
                                                                 : RunCommandRow(*row, errorText);
    if (!passed) return 0;
    ui::InvokeOnUiThread([this] { progress_->StepIt(); });
  }
  return 1;
}

bool WizardControlVerificationTaskList::RunValidatorRow(Record& row, std::string& errorText) {
  std::string message;
  std::string details;
  ShowState(row, Record::kRunning);
  const SharedPtr<WizardPageValidator> validator = row.GetValidatorTask();
  // The run is behind its own wait dialog already.
  validator->SetShowWaitDialog(false);
  IWizardExecutionController* wizard = GetPage()->GetExecutionController();
  if (!validator->Validate(GetPage(), wizard != nullptr ? wizard->GetServices() : nullptr, message, details)) {
    Fail(row, message, details, errorText);
    return false;
  }
  ShowState(row, Record::kSucceeded);
  return true;
}

bool WizardControlVerificationTaskList::RunCommandRow(Record& row, std::string& errorText) {
  WizardExecutionContext* context = GetExecutionContext();
  const SharedPtr<WizardCommandDescriptor> descriptor = row.GetCommandTask();
  ConsoleCommandParameters parameters;
  const WizardCommandDescriptor::Parameters& list = *descriptor->GetParameters();
  for (int i = 0; i < list.GetCount(); ++i) {
    const SharedPtr<OperationNamedParameter>& parameter = list.GetValueAt(i);
    if (!parameter->GetValueFrom().empty()) {
      parameters.SetParameter(parameter->GetName(), context->GetParameterValue(parameter->GetValueFrom()));
    }
  }
  IPlugin* plugin = context->GetPlugin();
  IConsoleCommand* command = plugin != nullptr ? plugin->GetConsoleCommand(descriptor->GetName()) : nullptr;
  ConsoleFrontController* controller = GetFrontController();
  // A command the plug-in does not know is passed over.
  if (command == nullptr || controller == nullptr) return true;
  ShowState(row, Record::kRunning);
  ConsoleCommandResult result;
  const std::string server = context->GetHostID().GetValueText();
  const std::string device = context->GetParameterValue("deviceID");
  // The command's questions and windows belong to the user-interface thread.
  ui::InvokeOnUiThread([&] {
    controller->ExecConsoleCommand(server, device, *command, parameters, descriptor->GetDescription(), result, false);
  });
  if (result.GetState() != IConsoleCommandResult::kSucceeded) {
    std::string message = result.GetMessage();
    // A request that got no answer leaves the result without a text of its own: the server
    // went away mid-run.
    if (message.empty() && result.GetState() == IConsoleCommandResult::kSendFailed) {
      message = GetLocalizationManager().GetText("IDS_MSG_ERR_HOST_LOSE_CONNECTION");
    }
    if (!message.empty() && message.back() != '.') message += ".";
    Fail(row, message, result.GetDetails(), errorText);
    return false;
  }
  for (int i = 0; i < result.GetParameterCount(); ++i) {
    std::string name;
    std::string value;
    result.GetParameterAt(i, name, value);
    if (!name.empty()) context->SetParameterValue(name, value);
  }
  ShowState(row, Record::kSucceeded);
  return true;
}
