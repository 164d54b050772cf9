#include "console/model/events/rules/server_event_rule_filter.h"

#include "foundation/values/language_data_provider.h"
#include "foundation/xml/element.h"

namespace {

const char* CodeGroupKey(int32_t groupCode) {
  switch (groupCode) {
    case 256: return "IDS_EVENT_RULE_FILTER_CODE_TYPE_SYSTEM";
    case 512: return "IDS_EVENT_RULE_FILTER_CODE_TYPE_IMAGE_PLUGIN";
    case 768: return "IDS_EVENT_RULE_FILTER_CODE_TYPE_HA_PLUGIN";
    case 1024: return "IDS_EVENT_RULE_FILTER_CODE_TYPE_MIRROR_PLUGIN";
    case 1280: return "IDS_EVENT_RULE_FILTER_CODE_TYPE_CDP_PLUGIN";
    case 1536: return "IDS_EVENT_RULE_FILTER_DDDISK_EX_PLUGIN";
    case 1792: return "IDS_EVENT_RULE_FILTER_REPLICATION_PLUGIN";
    case 4095: return "IDS_EVENT_RULE_FILTER_CODE_TYPE_ALL_CODES";
    default: return nullptr;
  }
}

}  // namespace

bool ServerEventRuleFilter::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  cookie_ = element.GetChildText("cookie", "");
  maskCode_ = element.GetChildInt("maskCode", 0);
  maskSeverity_ = element.GetChildInt("maskSeverity", 0);
  return true;
}

std::string ServerEventRuleFilter::GetCodeGroupName(int32_t groupCode,
                                                    const ILanguageDataProvider* phrases) {
  const char* key = CodeGroupKey(groupCode);
  if (key == nullptr) return {};
  return phrases != nullptr ? phrases->GetText(key) : TranslateValueText(key);
}
