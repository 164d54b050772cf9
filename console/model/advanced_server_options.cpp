#include "console/model/advanced_server_options.h"

#include "foundation/values/text_compare.h"
#include "foundation/xml/document.h"

std::string AdvancedServerOptions::GetValue(int index) const {
  const auto found = values_.find(index);
  return found != values_.end() ? found->second : std::string();
}

bool AdvancedServerOptions::IsSameValue(int index, const std::string& text) const {
  return EqualsIgnoringCase(GetValue(index), text);
}

void AdvancedServerOptions::SetFromReply(int index, const std::string& replyBody) {
  xml::XmlDocument document;
  document.Create();
  std::string value;
  if (document.LoadXml(replyBody)) {
    const xml::XmlElement response = document.GetChild("response");
    if (response.IsValid()) value = response.GetChildText("Value", "");
  }
  values_[index] = std::move(value);
}
