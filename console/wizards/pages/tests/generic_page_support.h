#pragma once

// What the generic page's tests share: described pages read from XML with the test text
// control standing in for "label" and "inputBox", a page validator with a scripted outcome,
// and a plug-in that answers as the backup product's. Header only.

#include <string>
#include <vector>

#include "console/plugins/loader/plugin.h"
#include "console/wizards/controls/wizard_control_factory.h"
#include "console/wizards/description/wizard_page_descriptor.h"
#include "console/wizards/testing/test_page.h"
#include "console/wizards/validators/wizard_page_validator.h"
#include "foundation/delegates/plugin_info.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"

// The text control stands in for "label", which is not built yet, and for "inputBox", whose own
// behaviour (history, generated names) these tests leave aside.
inline void RegisterTestControls() {
  RegisterWizardControl("label", [] { return new TextTestControl(); });
  RegisterWizardControl("inputBox", [] { return new TextTestControl(); });
}

inline SharedPtr<WizardPageDescriptor> ReadPage(const std::string& xml) {
  xml::XmlDocument document;
  document.Create();
  SharedPtr<WizardPageDescriptor> descriptor(new WizardPageDescriptor());
  if (document.LoadXml(xml)) descriptor->Load(document.GetRoot());
  return descriptor;
}

// A validator that passes or fails as told, with the base's attributes read from `xml`, and
// notes its name in `log` each time it runs.
class ScriptedValidator : public WizardPageValidator {
 public:
  ScriptedValidator(std::string name, bool passes, std::string message,
                    std::vector<std::string>* log)
      : name_(std::move(name)), passes_(passes), message_(std::move(message)), log_(log) {}
  bool Validate(IWizardPage*, IWizardExecutionServices*, std::string& message,
                std::string& details) override {
    log_->push_back(name_);
    if (passes_) return true;
    message = message_;
    details = "details of " + name_;
    return false;
  }
  void SetPasses(bool passes) { passes_ = passes; }

 private:
  std::string name_;
  bool passes_;
  std::string message_;
  std::vector<std::string>* log_;
};

// `attributes` go on a validator element read by the base (with an optional `messageBox`).
inline SharedPtr<WizardPageValidator> MakeScriptedValidator(const std::string& name, bool passes,
                                                            const std::string& message,
                                                            const std::string& element,
                                                            std::vector<std::string>* log) {
  auto* validator = new ScriptedValidator(name, passes, message, log);
  SharedPtr<WizardPageValidator> held(validator);
  xml::XmlDocument document;
  document.Create();
  if (document.LoadXml(element)) validator->Load(document.GetRoot());
  return held;
}

// A plug-in with the backup product's number: callbacks run through the callback dispatcher.
class BackupProductPlugin : public IPlugin {
 public:
  int Initialize(IConsole*) override { return 0; }
  void Uninitialize() override {}
  int GetInfo(IPluginInfoRegistrator* registrator) override {
    const int32_t id = 5100;
    registrator->Register("", "1", &id, "backup", "");
    return 0;
  }
  void SetLanguage(const std::string&) override {}
};
