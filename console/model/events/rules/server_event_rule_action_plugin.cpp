#include "console/model/events/rules/server_event_rule_action_plugin.h"

#include "foundation/values/language_data_provider.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/markup/escape.h"

std::string ServerEventRuleActionPlugin::Translate(const ILanguageDataProvider* phrases,
                                                   const std::string& key) {
  return phrases != nullptr ? phrases->GetText(key) : TranslateValueText(key);
}

std::string ServerEventRuleActionPlugin::BoldPair(const std::string& caption,
                                                  const std::string& value) {
  return "<Bold>" + ui::markup::EscapeText(caption) + " : </Bold> " + ui::markup::EscapeText(value);
}

SharedPtr<ServerEventRuleActionPropertyDescriptor> FindPropertyIgnoringCase(
    const ServerEventRuleActionPropertyDescriptors& descriptors, const std::string& name) {
  if (name.empty()) return {};
  for (const auto& descriptor : descriptors) {
    if (EqualsIgnoringCase(descriptor->GetName(), name)) return descriptor;
  }
  return {};
}

ui::Image LoadActionKindIcon(int32_t iconId) {
  return ui::ResourceIcons().Get(static_cast<uint32_t>(iconId), 16);
}
