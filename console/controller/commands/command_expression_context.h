#pragma once

#include <string>

#include "console/controller/operations/wizard_execution_context.h"

// A console command's context as the description's expressions read it: its named values and
// its texts; it has no wizard, pages or generic parameters. Lives for one evaluation.
class CommandExpressionContext : public IWizardExecutionContext {
 public:
  explicit CommandExpressionContext(IConsoleExecutionContext& context) : context_(context) {}

  std::string GetParameterValue(const std::string& name) const override {
    return context_.GetParameterValue(name);
  }
  void GetParameterAt(int index, std::string& name, std::string& value) const override {
    context_.GetParameterAt(index, name, value);
  }
  std::string GetParameterName(int index) const override { return context_.GetParameterName(index); }
  int GetParametersCount() const override { return context_.GetParametersCount(); }
  void SetParameterValue(const std::string& name, const std::string& value) override {
    context_.SetParameterValue(name, value);
  }
  const ILanguageDataProvider* GetLanguageDataProvider() const override {
    return context_.GetLanguageDataProvider();
  }

  std::string GetGenParamsXml() const override { return {}; }
  std::string GetGenericParameterValue(const std::string&) const override { return {}; }
  std::string GetGenericParameterCaption(const std::string&) const override { return {}; }
  void GetGenericParameterInfo(int index, std::string&, std::string&, std::string&) const override;
  std::string GetGenericParameterGroup(int index) const override;
  int GetGenericParametersCount() const override { return 0; }
  std::string GetGenericParameterName(int index) const override;
  IPlugin* GetPlugin() const override { return nullptr; }
  bool IsGenericParameterActualAt(int) const override { return true; }
  bool IsGenericParameterActual(const std::string&) const override { return true; }
  bool IsGenericParameterNotLocalAt(int index) const override;
  bool HasParameter(const std::string& name) const override {
    return !context_.GetParameterValue(name).empty();
  }
  bool HasGenericParameter(const std::string&) const override { return false; }
  std::string GetRunWizardName() const override { return {}; }
  void SetPageVisible(const std::string&, bool) override {}
  bool IsPageVisible(const std::string&) const override { return true; }
  int GetPageTemplateId() const override { return 0; }
  IWizardPage* GetCurrentPage() const override { return nullptr; }
  void SetCurrentPage(IWizardPage*) override {}
  WizardFormTemplate* GetWizard() const override { return nullptr; }
  // Names only: a command's values may hold a remote host's credentials.
  void Dump(std::string& text) const override;

 private:
  IConsoleExecutionContext& context_;
};
