#include "automation/model/records/snapshot.h"

#include <charconv>
#include <system_error>
#include <vector>

#include "automation/core/utilities/text_utilities.h"
#include "automation/model/records/reply_body.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace lumivanex {

namespace {

constexpr int32_t kStateInProgress = 1;

// A snapshot element carries its values as attributes when the server answers a document, and
// as child elements when the reply's name=value lines were made into records; the attribute
// wins where both are present.
std::string Value(const xml::XmlElement& element, const char* name) {
  if (element.HasAttribute(name)) return element.GetAttribute(name, "");
  return element.GetChildText(name, "");
}

int32_t Number(const xml::XmlElement& element, const char* name) {
  return element.HasAttribute(name) ? element.GetAttributeInt(name, 0) : element.GetChildInt(name, 0);
}

// Identifiers use all 32 bits (a mirrored device's are often above 2^31).
uint32_t Identifier(const xml::XmlElement& element) {
  if (element.HasAttribute("id")) return element.GetAttributeUInt("id", 0);
  const std::string text = element.GetChildText("id", "");
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

bool CLVSnapShot::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return true;
  id_ = Identifier(element);
  name_ = Value(element, "name");
  parentId_ = Number(element, "parent");
  date_ = Value(element, "date");
  description_ = Value(element, "description");
  fileName_ = Value(element, "filename");
  typeText_ = Value(element, "type");
  serialId_ = Value(element, "serialid");
  offset_ = Value(element, "cpmapoffset");
  timestamp_ = Value(element, "timestamp");
  inProgress_ = element.HasAttribute("inprogress") ? element.GetAttributeBool("inprogress", false)
                                                   : element.GetChildBool("inprogress", false);
  type_ = Number(element, "type");
  state_ = Number(element, "state");
  flags_ = Number(element, "Flags");
  if (!inProgress_) inProgress_ = state_ == kStateInProgress;
  lastError_ = Number(element, "lastErr");
  if (offset_.empty()) {
    std::vector<std::string> parts;
    SplitString(Value(element, "SnapshotOffset"), parts, ":");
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
