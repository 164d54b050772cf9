#include "automation/model/records/snapshot.h"

#include <vector>

#include "automation/core/utilities/text_utilities.h"
#include "foundation/xml/element.h"

namespace lumivanex {

namespace {

constexpr int32_t kStateInProgress = 1;

}  // namespace

bool CLVSnapShot::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return true;
  id_ = element.GetAttributeInt("id", 0);
  name_ = element.GetAttribute("name", "");
  parentId_ = element.GetAttributeInt("parent", 0);
  date_ = element.GetAttribute("date", "");
  description_ = element.GetAttribute("description", "");
  fileName_ = element.GetAttribute("filename", "");
  typeText_ = element.GetAttribute("type", "");
  serialId_ = element.GetAttribute("serialid", "");
  offset_ = element.GetAttribute("cpmapoffset", "");
  timestamp_ = element.GetAttribute("timestamp", "");
  inProgress_ = element.GetAttributeBool("inprogress", false);
  type_ = element.GetAttributeInt("type", 0);
  state_ = element.GetAttributeInt("state", 0);
  flags_ = element.GetAttributeInt("Flags", 0);
  if (!inProgress_) inProgress_ = state_ == kStateInProgress;
  lastError_ = element.GetAttributeInt("lastErr", 0);
  if (offset_.empty()) {
    std::vector<std::string> parts;
    SplitString(element.GetAttribute("SnapshotOffset", ""), parts, ":");
    if (!parts.empty()) offset_ = parts.front();
  }
  return true;
}

}  // namespace lumivanex
