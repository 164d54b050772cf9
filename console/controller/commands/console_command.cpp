#include "console/controller/commands/console_command.h"

#include "console/controller/commands/command_execution.h"
#include "console/controller/commands/command_validation.h"
#include "console/controller/commands/run_command_block.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/services/notifications/notification_manager.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/xml/element.h"
#include "platform/ui/window/messages.h"

namespace {

constexpr int kWarningPopupType = 1;
constexpr int kWarningPopupMs = 4000;

// The part read from the first child named `name` (exactly); empty when there is none or it
// is not usable.
template <class Part>
SharedPtr<Part> ReadPart(const xml::XmlElement& command, const char* name) {
  const xml::XmlElement child = FirstChildNamed(command, name, false);
  if (!child.IsValid()) return {};
  SharedPtr<Part> part(new Part());
  part->Load(child);
  return part;
}

// Whether the command's "configuration" element has a "page" child (any letter case). The pages
// are wizard page descriptions, which the command's plug-in reads (CommandConfiguration).
bool HasConfigurationPages(const xml::XmlElement& command) {
  bool found = false;
  ForEachChildNamed(FirstChildNamed(command, "configuration", false), "page", true,
                    [&found](const xml::XmlElement&) { found = true; });
  return found;
}

template <class Part>
SharedPtr<Part> KeepIf(SharedPtr<Part> part, bool usable) {
  return usable ? part : SharedPtr<Part>();
}

}  // namespace

ConsoleCommand::ConsoleCommand() = default;
ConsoleCommand::~ConsoleCommand() = default;

bool ConsoleCommand::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  name_ = element.GetAttribute("name", "");
  description_ = element.GetAttribute("description", "");
  localizedDescription_ = description_;
  runMode_ = element.GetAttributeInt("runMode", 1);
  const SharedPtr<CommandProgress> progress = ReadPart<CommandProgress>(element, "progress");
  progress_ = KeepIf(progress, progress.Get() != nullptr && progress->IsValid());
  const SharedPtr<CommandConfirmation> confirmation =
      ReadPart<CommandConfirmation>(element, "confirmation");
  confirmation_ = KeepIf(confirmation, confirmation.Get() != nullptr && confirmation->IsValid());
  hasConfiguration_ = HasConfigurationPages(element);
  const SharedPtr<CommandValidation> validation = ReadPart<CommandValidation>(element, "validation");
  validation_ = KeepIf(validation, validation.Get() != nullptr && validation->IsValid());
  initialize_ = ReadPart<CommandExecution>(element, "initialize");
  execution_ = ReadPart<CommandExecution>(element, "execution");
  return true;
}

void ConsoleCommand::Localize(const ILanguageDataProvider* provider) {
  if (provider == nullptr) return;
  localizedDescription_ = provider->GetText(description_);
  for (ILocalizableDescription* part :
       {static_cast<ILocalizableDescription*>(execution_.Get()),
        static_cast<ILocalizableDescription*>(initialize_.Get()),
        static_cast<ILocalizableDescription*>(confirmation_.Get()),
        static_cast<ILocalizableDescription*>(validation_.Get())}) {
    if (part != nullptr) part->Localize(provider);
  }
}

int ConsoleCommand::GetProgressMode() const {
  return progress_.Get() != nullptr ? progress_->GetMode() : 0;
}

int ConsoleCommand::HasConfiguration() const {
  return hasConfiguration_ ? 1 : 0;
}

std::string ConsoleCommand::GetConfirmationText() const {
  return confirmation_.Get() != nullptr ? confirmation_->GetText() : std::string();
}

bool ConsoleCommand::Validate(IConsoleCommandExecutionContext& context) {
  if (validation_.Get() == nullptr) return true;
  SharedPtr<CommandValidationNotifier> notifier;
  if (validation_->Check(context, notifier)) return true;
  if (notifier.Get() == nullptr) return false;
  NotificationManager& notifications = GetNotificationManager();
  const std::string& message = notifier->GetLocalizedMessage();
  const std::string& description = notifier->GetLocalizedDescription();
  if (notifier->GetKind() == CommandValidationNotifier::kError) {
    notifications.ShowErrorEx("", message, description, false, nullptr);
    return false;
  }
  if (notifier->GetMode() == CommandValidationNotifier::kYesOnly) {
    // A warning that only informs: the command does not run.
    std::string text = message;
    if (!description.empty()) text.append("\n").append(description);
    notifications.ShowPopup(text, kWarningPopupType, kWarningPopupMs);
    return false;
  }
  return notifications.AskYesNoEx("", message, description, nullptr) == ui::id::kYes;
}

bool ConsoleCommand::Initialize(IConsoleCommandExecutionContext& context,
                                IAsyncOperationController* progress,
                                IConsoleCommandResult& result) {
  if (initialize_.Get() == nullptr) {
    result.SetState(IConsoleCommandResult::kSucceeded);
  } else {
    RunCommandBlock(context, progress, result, initialize_, SharedPtr<CommandProgress>());
  }
  return true;
}

void ConsoleCommand::Execute(IConsoleCommandExecutionContext& context,
                             IAsyncOperationController* progress, IConsoleCommandResult& result) {
  RunCommandBlock(context, progress, result, execution_, progress_);
}
