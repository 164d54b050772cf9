#pragma once

#include <string>

#include "console/controller/operations/console_command.h"
#include "console/plugins/expressions/localizable_description.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

class CommandConfirmation;
class CommandExecution;
class CommandProgress;
class CommandValidation;

// A console command that a plug-in description declares in its `commands` section: a name
// ("name", its key), a description ("description"), a run mode ("runMode", default 1) and its
// parts (progress, confirmation, configuration pages, validation, the "initialize" and
// "execution" blocks), any of which may be missing. Read once by its plug-in, which owns and
// shares it and reads the configuration pages itself (they are wizard page descriptions); it
// keeps nothing of a run, so one object serves any number of runs. Loading and
// localising run on the user-interface thread; see IConsoleCommand for the rest.
class ConsoleCommand : public IConsoleCommand, public ISerializable, public ILocalizableDescription {
 public:
  ConsoleCommand();
  ~ConsoleCommand() override;
  ConsoleCommand(const ConsoleCommand&) = delete;
  ConsoleCommand& operator=(const ConsoleCommand&) = delete;

  bool Save(const xml::XmlElement&) const override { return true; }
  // Reads the `command` element; parts that are not usable are dropped. Never fails.
  bool Load(const xml::XmlElement& element) override;
  // The description and every part but the configuration pages.
  void Localize(const ILanguageDataProvider* provider) override;
  bool IsValid() const { return !name_.empty(); }

  std::string GetName() const override { return name_; }
  std::string GetDescription() const override { return localizedDescription_; }
  int GetRunMode() const override { return runMode_; }
  int GetProgressMode() const override;
  int HasConfiguration() const override;
  std::string GetConfirmationText() const override;
  // No validation part, or no rule fired: true. A firing rule without notifier: false. An
  // error is shown and gives false; a warning "YesOnly" is shown as a pop-up and gives false;
  // any other warning asks Yes or No and gives true only for Yes.
  bool Validate(IConsoleCommandExecutionContext& context) override;
  // Runs the "initialize" block without progress; without one the result's state becomes 1.
  bool Initialize(IConsoleCommandExecutionContext& context, IAsyncOperationController* progress,
                  IConsoleCommandResult& result) override;
  // Runs the "execution" block with the progress part; without one the result stays as it is.
  void Execute(IConsoleCommandExecutionContext& context, IAsyncOperationController* progress,
               IConsoleCommandResult& result) override;

 private:
  std::string name_;
  std::string description_;
  std::string localizedDescription_;
  int runMode_ = 1;
  SharedPtr<CommandExecution> execution_;
  SharedPtr<CommandExecution> initialize_;
  SharedPtr<CommandProgress> progress_;
  SharedPtr<CommandConfirmation> confirmation_;
  bool hasConfiguration_ = false;  // the "configuration" element has pages
  SharedPtr<CommandValidation> validation_;
};
