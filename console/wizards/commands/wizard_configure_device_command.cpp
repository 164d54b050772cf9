/*
 * Builds a wizard sheet from the pages a plug-in supplies for one console command on one device.
 * The constructor puts the host, device and plug-in into the execution context, and BuildPages
 * then reads them back from there, so that order must be kept. The same context carries the
 * command's values: they are copied in before the modal run and read out after it.
 */
#include "console/wizards/commands/wizard_configure_device_command.h"

#include "console/controller/operations/console_command.h"
#include "console/model/device.h"
#include "console/plugins/loader/plugin.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "console/wizards/sheet/wizard_pages_registrator.h"
#include "foundation/values/host_id/host_id.h"

namespace {
// The product's header band of the device wizards.
constexpr int kHeaderMode = 1;
}  // namespace

WizardConfigureDeviceCommand::WizardConfigureDeviceCommand()
    : WizardFormTemplate(kHeaderMode, true) {}

WizardConfigureDeviceCommand::WizardConfigureDeviceCommand(const HostID& server,
                                                           const SharedPtr<Device>& device,
                                                           IConsoleCommand* command)
    : WizardFormTemplate(kHeaderMode, true), command_(command) {
  WizardExecutionContext& context = *GetExecutionContext();
  context.SetHost(server);
  context.SetDevice(device, false);
  // BuildPages dereferences both the device and the command, so it is reached only when neither is
  // null; otherwise the sheet has no pages.
  if (command_ == nullptr || device.Get() == nullptr) return;
  context.SetPlugin(GetPluginsManager().FindPluginByModuleID(device->GetModuleId()));
  BuildPages();
}

WizardConfigureDeviceCommand::~WizardConfigureDeviceCommand() = default;

void WizardConfigureDeviceCommand::BuildPages() {
  WizardExecutionContext& context = *GetExecutionContext();
  const SharedPtr<Device>& device = context.GetDevice();
  // Set before the plug-in is asked for pages, because it receives this context and can read them
  // while building.
  context.SetParameterValue("ModuleID", device->GetModuleIdText());
  context.SetParameterValue("CtxDeviceType", device->GetDeviceType());
  context.SetParameterValue("DeviceSymName", device->GetTypeSymName());
  IPlugin* plugin = context.GetPlugin();
  if (plugin == nullptr) return;
  WizardPagesRegistrator pages;
  // A result other than 0 drops the whole set, including pages already registered.
  if (plugin->AddCommandPages(command_->GetName(), &context, &pages) != 0) return;
  for (IWizardPage* page : pages.GetPages()) {
    if (page == nullptr) continue;
    // Each page takes the sheet's own text as its title.
    page->GetPropertyPage()->SetTitle(GetText());
    AddPage(page);
  }
}

void WizardConfigureDeviceCommand::CopyParametersToContext(const NamedValues& values) {
  for (const auto& [name, value] : values) GetExecutionContext()->SetParameterValue(name, value);
}

int WizardConfigureDeviceCommand::GetParametersCount() {
  return GetExecutionContext()->GetParametersCount();
}

void WizardConfigureDeviceCommand::GetParameterAt(int index, std::string& name,
                                                  std::string& value) {
  GetExecutionContext()->GetParameterAt(index, name, value);
}

bool WizardConfigureDeviceCommand::IsParameterEnabled(const std::string& name) {
  return GetExecutionContext()->IsParameterEnabled(name);
}

// Judged by the active page; the argument is not used. With three pages it is true only while
// index 2 is active.
bool WizardConfigureDeviceCommand::IsFinalPage(int) const {
  return GetActiveIndex() == GetPageCount() - 1;
}

void WizardConfigureDeviceCommand::OnExecutionStep() {
  WizardPageTemplate* page = dynamic_cast<WizardPageTemplate*>(GetPage(GetActiveIndex()));
  // A page of another class makes the cast null and has no next step to pass, so the work runs
  // directly.
  if (page != nullptr && !page->GetNextStep().succeeded) return;
  WizardFormTemplate::OnExecutionStep();
}

bool WizardConfigureDeviceCommand::OnInitDialog() {
  const bool result = WizardFormTemplate::OnInitDialog();
  // Localizes after the base class has initialized the dialog, and leaves the base's result
  // unchanged.
  Localize(nullptr);
  return result;
}
