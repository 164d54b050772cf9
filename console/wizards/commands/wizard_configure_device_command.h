#pragma once

#include <string>
#include <utility>
#include <vector>

#include "console/controller/command_wizards.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "foundation/memory/shared_ptr.h"

class Device;
class HostID;
class IConsoleCommand;

// The sheet that shows a console command's configuration pages for one device: the plug-in of
// the device's module builds the pages of the command, the controller copies the command's
// values in, shows the sheet modally and, after OK, reads the execution context's values back.
// Lives on its caller's stack for one modal run; the command is not owned. User-interface
// thread.
class WizardConfigureDeviceCommand : public WizardFormTemplate, public IConfigureCommandWizard {
 public:
  using NamedValues = IConfigureCommandWizard::NamedValues;

  // No command: no pages.
  WizardConfigureDeviceCommand();
  WizardConfigureDeviceCommand(const HostID& server, const SharedPtr<Device>& device,
                               IConsoleCommand* command);
  ~WizardConfigureDeviceCommand() override;

  // Sets every pair, in order, into the execution context.
  void CopyParametersToContext(const NamedValues& values) override;
  int DoModal() override { return WizardFormTemplate::DoModal(); }
  // The execution context's parameters.
  int GetParametersCount() override;
  void GetParameterAt(int index, std::string& name, std::string& value) override;
  bool IsParameterEnabled(const std::string& name) override;

  int GetLastPageIndex() const override { return GetPageCount() - 1; }
  bool IsFinalPage(int index) const override;
  // The wizard's work runs only once the current page's next step succeeded.
  void OnExecutionStep() override;

 protected:
  bool OnInitDialog() override;

 private:
  void BuildPages();

  IConsoleCommand* command_ = nullptr;
};
