// The console plug-ins the backup product's wizards take their middle pages from, as tests
// script them: the backup product's plug-in (5100) builds, for each wizard name a test gives,
// pages that on Next write the answers a user would have given into the wizard's context, and
// declares the creation steps a test gives; the deduplication plug-in (11126) prepares and
// completes a device and records what it was asked.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/plugins/generic/device_creation_description.h"
#include "console/plugins/loader/plugin.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "console/wizards/pages/wizard_step_result.h"
#include "console/wizards/sheet/wizard_pages_registrator.h"
#include "control_client/command_builder.h"
#include "foundation/delegates/plugin_info.h"
#include "platform/os/dynamic_library.h"
#include "platform/ui/images/image.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/wizard/property_sheet.h"

namespace backup_wizards_testing {

using Answers = std::map<std::string, std::string>;

// A described page as the plug-in would build it; Next writes its answers.
class ScriptedAnswersPage : public WizardPageTemplate {
 public:
  ScriptedAnswersPage(std::string title, Answers answers)
      : WizardPageTemplate(target_wizard_template::kChoice), answers_(std::move(answers)) {
    RegisterTargetWizardTemplates();
    SetTitle(std::move(title));
  }
  void Localize(const ILanguageDataProvider*) override {}
  WizardStepResult GetNextStep() override {
    IWizardExecutionController* controller = GetExecutionController();
    WizardExecutionContext* context = controller != nullptr ? controller->GetExecutionContext() : nullptr;
    if (context != nullptr) {
      for (const auto& [name, value] : answers_) context->SetParameterValue(name, value);
    }
    return WizardStepResult::Success();
  }

 private:
  Answers answers_;
};

// One creation step the plug-in declares: a leaf names its described wizard.
struct ScriptedStep {
  std::string id;
  std::string runWizard;
  std::vector<ScriptedStep> children;
};

class ScriptedBackupPlugin : public IPlugin {
 public:
  static constexpr int32_t kModuleId = 5100;

  int Initialize(IConsole*) override { return 0; }
  void Uninitialize() override {}
  int GetInfo(IPluginInfoRegistrator* info) override {
    const int32_t id = kModuleId;
    info->Register("backup", "1.0", &id, "backup", "the backup product's pages");
    return 0;
  }
  void SetLanguage(const std::string&) override {}
  // The pages of `wizard`, one per answer set, each titled "<wizard> <n>".
  void SetPages(const std::string& wizard, std::vector<Answers> pages, std::string helpTopic = "") {
    wizards_[wizard] = {std::move(pages), std::move(helpTopic)};
  }
  int RegisterWizardPages(const std::string& wizard, IWizardExecutionContext*, IWizardPagesRegistrator* registrator,
                          const std::vector<std::string>*) override {
    asked.push_back(wizard);
    const auto found = wizards_.find(wizard);
    if (found == wizards_.end()) return 1;
    // Pages built before stay alive: the sheet may still hold their windows.
    for (auto& page : pages_) released_.push_back(std::move(page));
    pages_.clear();
    for (const Answers& answers : found->second.pages) {
      pages_.push_back(std::make_unique<ScriptedAnswersPage>(wizard + " " + std::to_string(pages_.size() + 1), answers));
      registrator->RegisterPage(pages_.back().get());
    }
    return 0;
  }
  int GetWizardInfo(const std::string& wizard, std::pair<std::string, std::string>& info) override {
    const auto found = wizards_.find(wizard);
    if (found == wizards_.end()) return 1;
    info = {"StoragePool", found->second.helpTopic};
    return 0;
  }
  int RegisterCreationSteps(int, IDeviceSpecificationsRegistrator* registrator, bool) override {
    for (const ScriptedStep& step : steps) Register(*registrator, step, 1);
    return 0;
  }

  std::vector<ScriptedStep> steps;
  std::vector<std::string> asked;
  const std::vector<std::unique_ptr<ScriptedAnswersPage>>& pages() const { return pages_; }

 private:
  struct Wizard {
    std::vector<Answers> pages;
    std::string helpTopic;
  };
  static void Register(IDeviceSpecificationsRegistrator& into, const ScriptedStep& step, int priority) {
    IDeviceSpecificationsRegistrator* added =
        into.AddStep(step.id, step.id, "", step.runWizard, 0, priority, "", "", "");
    int childPriority = 1;
    for (const ScriptedStep& child : step.children) Register(*added, child, childPriority++);
  }

  std::map<std::string, Wizard> wizards_;
  std::vector<std::unique_ptr<ScriptedAnswersPage>> pages_;
  std::vector<std::unique_ptr<ScriptedAnswersPage>> released_;
};

// A plug-in's handler of a coded wizard's execution as a test scripts it: its check before the
// creation answers `passes` with `step`, `message` and `details`; each sheet handed to it at
// the execution step is recorded.
class ScriptedExecutionHandler : public IPluginGenericExtension {
 public:
  void OnWizardFinished(IWizardExecutionController* controller) override { finished.push_back(controller); }
  WizardStepResult OnWizardBeforeAddDevice(IWizardExecutionController*) override { return WizardStepResult::Success(0); }
  void ReleasePages() override {}
  bool CheckBeforeCreate(IWizardExecutionController* controller, int& answeredStep, std::string& answeredMessage,
                         std::string& answeredDetails) override {
    checked.push_back(controller);
    answeredStep = step;
    answeredMessage = message;
    answeredDetails = details;
    return passes;
  }
  void RunNamedCommand(const std::string&, const HostID&, IDevice*, bool&) override {}
  void OnPartnerChanged(IPlugin*, const std::string&, const IParameters*, bool&) override {}

  bool passes = true;
  int step = 0;
  std::string message;
  std::string details;
  std::vector<IWizardExecutionController*> checked;
  std::vector<IWizardExecutionController*> finished;
};

// The deduplication plug-in: its device command for "DDDisk" with the device's name and file,
// what it was asked recorded; the execution handler a test gives it (none by default).
class ScriptedDeduplicationPlugin : public IPlugin {
 public:
  static constexpr int32_t kModuleId = 11126;

  int Initialize(IConsole*) override { return 0; }
  void Uninitialize() override {}
  int GetInfo(IPluginInfoRegistrator* info) override {
    const int32_t id = kModuleId;
    info->Register("dedup", "1.0", &id, "dedup", "deduplicated disks");
    return 0;
  }
  void SetLanguage(const std::string&) override {}
  int PrepareNewDevice(IWizardExecutionContext* context, std::string& name, std::string& summary, ui::Image&) override {
    name = context->GetParameterValue("DeviceName");
    summary = "Deduplicated disk in " + context->GetParameterValue("file");
    return 0;
  }
  int PrepareAddDeviceCommand(IWizardExecutionContext* context, LVCommandBuilder& command) override {
    commands.push_back(command.GetName());
    command.SetModuleId("DDDisk");
    command.AddParam("DeviceName", context->GetParameterValue("DeviceName"));
    command.AddParam("file", context->GetParameterValue("file"));
    return 0;
  }
  int GetCreatedDevice(IWizardExecutionContext* context, std::string& name, std::string& target, ui::Image&) override {
    name = context->GetParameterValue("DeviceName");
    target = context->GetParameterValue("TargetName");
    return 0;
  }
  int CompleteDevice(IWizardExecutionContext*, IDevice*, bool& ready) override {
    ++completed;
    ready = true;
    return 0;
  }

  int GetExecutionHandler(IPluginGenericExtension** out) override {
    *out = handler;
    return 0;
  }

  std::vector<std::string> commands;
  int completed = 0;
  ScriptedExecutionHandler* handler = nullptr;  // the test's
};

// Presses `button` once the sheet offers it (`offered`: its wizard-button bit): a page enables
// its buttons once it has been entered.
inline void PressWhenOffered(ui::PropertySheet& sheet, int button, uint32_t offered) {
  ui::testing::PumpUntil([&] { return (sheet.wizard_buttons() & offered) != 0; });
  sheet.PressButton(button);
}

// The text of `window` once its page has filled it on being entered.
inline std::string FilledText(ui::Window* window) {
  if (window == nullptr) return {};
  ui::testing::PumpUntil([&] { return !window->GetText().empty(); });
  return window->GetText();
}

// The text of `window` once it shows `expected` (its line ends without their carriage
// returns, as the box shows them), or what it shows after the wait.
inline std::string ShownText(ui::Window* window, std::string expected) {
  if (window == nullptr) return {};
  std::erase(expected, '\r');
  ui::testing::PumpUntil([&] { return window->GetText() == expected; });
  return window->GetText();
}

// Hands `plugin` to the console's plug-ins manager, which owns it from then on.
template <class Plugin>
Plugin* LoadScriptedPlugin(Plugin* plugin) {
  std::unique_ptr<os::DynamicLibrary> none;
  GetPluginsManager().AddPlugin(plugin, none);
  return plugin;
}

}  // namespace backup_wizards_testing
