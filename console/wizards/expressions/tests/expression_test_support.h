// What the expression tests share: the console's English texts over a configuration folder of
// their own, the wizard engine's items, a plain language provider and evaluation helpers.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <map>
#include <string>

#include "console/plugins/loader/plugin.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/plugins/expressions/expression.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "foundation/values/language_data_provider.h"
#include "platform/os/tests/temp_folder.h"

namespace expressions_testing {

// A device plug-in module that the console's default product admits.
inline constexpr unsigned kAdmittedModule = 11111;

inline void PrepareConsole() {
  static os::testing::TempFolder home;
  setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
  ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  InstallWizardExpressionItems();
}

// Texts by key; an unknown key gives "?" and the key.
// A plug-in whose only part is its texts, which a context it is set on translates with.
class TextsPlugin : public IPlugin {
 public:
  explicit TextsPlugin(const ILanguageDataProvider* texts) : texts_(texts) {}
  int Initialize(IConsole*) override { return 0; }
  void Uninitialize() override {}
  int GetInfo(IPluginInfoRegistrator*) override { return 0; }
  void SetLanguage(const std::string&) override {}
  int GetLanguageDataProvider(const ILanguageDataProvider** provider) override {
    *provider = texts_;
    return 0;
  }

 private:
  const ILanguageDataProvider* texts_;
};

class TableProvider : public ILanguageDataProvider {
 public:
  explicit TableProvider(std::map<std::string, std::string> texts) : texts_(std::move(texts)) {}
  std::string GetText(const std::string& key) const override {
    const auto found = texts_.find(key);
    return found != texts_.end() ? found->second : "?" + key;
  }

 private:
  std::map<std::string, std::string> texts_;
};

inline std::string Evaluated(const std::string& text, IWizardExecutionContext* context,
                             const ILanguageDataProvider* provider = nullptr) {
  Expression expression(text);
  return expression.Evaluate(context, provider);
}

}  // namespace expressions_testing
