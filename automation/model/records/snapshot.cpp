#include "automation/model/records/snapshot.h"

#include <vector>

#include "automation/core/utilities/text_utilities.h"
#include "automation/model/records/reply_body.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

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

namespace lumivanex {

void ParseSnapshotList(const std::string& body, SnapshotList& list) {
  list.clear();
  if (body.empty()) return;
  const xml::XmlElement response = ReplyResponseElement(body);
  if (!response.IsValid()) return;
  const int32_t busy = response.GetChildInt("is_device_busy", 0);
  const xml::XmlElement snapshots = response.GetChild("snapshots");
  if (!snapshots.IsValid()) return;
  const xml::XmlNodeList elements = snapshots.GetChildren("snapshot");
  for (int i = 0; i < elements.GetCount(); ++i) {
    SharedPtr<CLVSnapShot> record(new CLVSnapShot);
    record->Load(elements.GetItem(i));
    record->SetDeviceBusy(busy);
    list.push_back(record);
  }
}

std::string SnapshotListPart(const std::string& body) {
  const std::size_t cut = body.find("=\"\"");
  return cut == std::string::npos ? body : body.substr(0, cut);
}

}  // namespace lumivanex
