#include "console/model/events/rules/server_event_rule_action_textfile_plugin.h"

#include "control_client/command_builder.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"

namespace {
constexpr char kFileName[] = "filename";
}  // namespace

const ServerEventRuleActionPropertyDescriptors&
ServerEventRuleActionTEXTFILEPlugin::ListPropertyDescriptors() {
  static const ServerEventRuleActionPropertyDescriptors descriptors = {
      SharedPtr<ServerEventRuleActionPropertyDescriptor>(new ServerEventRuleActionPropertyDescriptor(
          kFileName, "IDS_EVENT_RULE_TEXTFILE_PROP_NAME_FILE", true, kPropertyKindServerFile))};
  return descriptors;
}

bool ServerEventRuleActionTEXTFILEPlugin::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  fileName_ = element.GetChildText(kFileName, "");
  return true;
}

void ServerEventRuleActionTEXTFILEPlugin::GetPropertyNames(std::vector<std::string>& names) const {
  names.assign({kFileName});
}

SharedPtr<ServerEventRuleActionPropertyDescriptor>
ServerEventRuleActionTEXTFILEPlugin::GetPropertyDescriptor(const std::string& name) const {
  return FindPropertyIgnoringCase(ListPropertyDescriptors(), name);
}

std::string ServerEventRuleActionTEXTFILEPlugin::GetPropertyValue(const std::string& name) const {
  return EqualsIgnoringCase(name, kFileName) ? fileName_ : std::string();
}

void ServerEventRuleActionTEXTFILEPlugin::SetPropertyValue(const std::string& name,
                                                           const std::string& value) {
  if (EqualsIgnoringCase(name, kFileName)) fileName_ = value;
}

void ServerEventRuleActionTEXTFILEPlugin::GetDescriptionMarkup(
    std::string& markup, const ILanguageDataProvider* phrases, bool detailed) const {
  markup.clear();
  if (!detailed) return;
  markup = "<StackPanel Orientation='Vertical' VerticalAlignment='Center'>"
           "<TextBlock Margin = '6, 0, 0, 0' >" +
           BoldPair(Translate(phrases, ListPropertyDescriptors()[0]->GetCaption()), fileName_) +
           "</TextBlock></StackPanel>";
}

void ServerEventRuleActionTEXTFILEPlugin::AddCommandParams(LVCommandBuilder& command) const {
  command.AddParam(kFileName, fileName_);
}
