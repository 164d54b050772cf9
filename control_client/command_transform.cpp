#include "control_client/command_transform.h"

#include <algorithm>
#include <mutex>

#include "control_client/line_guard.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/document.h"
#include "platform/os/resources.h"

namespace {

constexpr uint32_t kConsoleTableResource = 285;
constexpr uint32_t kAutomationTableResource = 202;

std::mutex tableMutex;
std::shared_ptr<const TransformTable> processTable = std::make_shared<TransformTable>();

std::shared_ptr<const TransformTable> CurrentProcessTable() {
  std::lock_guard lock(tableMutex);
  return processTable;
}

std::shared_ptr<const TransformTable> TableFromResource(uint32_t id) {
  const std::optional<std::string_view> bytes = os::FindOwnResource("XML", id);
  return std::make_shared<TransformTable>(bytes ? TransformTable::FromText(*bytes)
                                                : TransformTable());
}

// The parameter element of `cmd` for a named part: the first child of that exact name, else (in
// the console) the first whose name differs only in the case of its letters.
xml::XmlElement ValueElement(const xml::XmlElement& cmd, std::string_view name, Profile profile) {
  const xml::XmlNodeList children = cmd.GetChildNodes();
  xml::XmlElement folded;
  for (int i = 0; i < children.GetCount(); ++i) {
    xml::XmlElement child = children.GetItem(i);
    if (!child.IsValid()) continue;
    const std::string childName = child.GetName();
    if (childName == name) return child;
    if (!folded.IsValid() && profile == Profile::kConsole &&
        EqualsIgnoringCase(childName, name)) {
      folded = child;
    }
  }
  return folded;
}

// The entries of a group parameter, joined; the separator goes before an entry only when the
// text so far is not empty.
std::string JoinedItems(const xml::XmlElement& group, std::string_view separator) {
  std::string joined;
  const xml::XmlNodeList items = group.GetChildNodes();
  for (int i = 0; i < items.GetCount(); ++i) {
    const xml::XmlElement item = items.GetItem(i);
    if (!item.IsValid()) continue;
    if (!joined.empty()) joined += separator;
    joined += item.GetText();
  }
  return joined;
}

bool OddQuoteCount(std::string_view text) {
  return std::count(text.begin(), text.end(), '"') % 2 == 1;
}

}  // namespace

CLVConnectTransformTo::CLVConnectTransformTo(Profile profile)
    : profile_(profile),
      table_(profile == Profile::kAutomation ? TableFromResource(kAutomationTableResource)
                                             : nullptr) {}

CLVConnectTransformTo::CLVConnectTransformTo(Profile profile,
                                             std::shared_ptr<const TransformTable> table)
    : profile_(profile), table_(std::move(table)) {}

void CLVConnectTransformTo::LoadTable() {
  auto table = TableFromResource(kConsoleTableResource);
  std::lock_guard lock(tableMutex);
  processTable = std::move(table);
}

void CLVConnectTransformTo::LoadTableFromText(std::string_view xmlText) {
  auto table = std::make_shared<TransformTable>(TransformTable::FromText(xmlText));
  std::lock_guard lock(tableMutex);
  processTable = std::move(table);
}

void CLVConnectTransformTo::ClearTable() {
  auto empty = std::make_shared<TransformTable>();
  std::lock_guard lock(tableMutex);
  processTable = std::move(empty);
}

int CLVConnectTransformTo::Transform(std::string_view commandXml, std::string& line,
                                     std::string& commandName) {
  refusal_.clear();
  line = std::string(commandXml);
  const std::shared_ptr<const TransformTable> table = table_ ? table_ : CurrentProcessTable();
  if (profile_ == Profile::kConsole && table->IsEmpty()) return kNotXml;
  xml::XmlDocument doc;
  try {
    doc.Create();
  } catch (const xml::XmlError&) {
    return kNoDocument;
  }
  if (!doc.LoadXml(commandXml)) return kNotXml;
  const xml::XmlElement cmd = doc.GetChild("cmd");
  if (!cmd.IsValid()) return kNoCommand;
  if (!cmd.HasAttribute("name")) return kNoName;
  commandName = cmd.GetAttribute("name", "");
  const TransformTable::CommandProperties* entry = nullptr;
  switch (table->Find(profile_, commandName, cmd.GetAttribute("moduleid", ""), &entry)) {
    case TransformTable::Lookup::kNoTable:
      return kNoTable;
    case TransformTable::Lookup::kNoEntry:
      return kNoEntry;
    case TransformTable::Lookup::kFound:
      break;
  }
  std::string built;
  if (BuildLine(*entry, cmd, built) != kDone) {
    line.clear();
    return kRefused;
  }
  line = std::move(built);
  return kDone;
}

int CLVConnectTransformTo::BuildLine(const TransformTable::CommandProperties& entry,
                                     const xml::XmlElement& cmd, std::string& line) {
  for (const SharedPtr<TransformTable::CommandParam>& part : entry.parts) {
    const TransformTable::CommandParam& param = *part;
    xml::XmlElement valueElement;
    if (!param.name.empty()) {
      valueElement = ValueElement(cmd, param.name, profile_);
      if (!valueElement.IsValid()) continue;
    }
    const bool groupPart = param.group && !param.groupSeparator.empty();
    std::string value;
    if (valueElement.IsValid()) {
      value = groupPart ? JoinedItems(valueElement, param.groupSeparator) : valueElement.GetText();
    }
    if (valueElement.IsValid() && param.clean && EqualsIgnoringCase(value, param.cleanValue)) {
      continue;
    }
    if (!param.noSpace && !line.empty()) line += ' ';
    line += param.before;
    const auto replaced =
        valueElement.IsValid() ? param.replace.find(LowerCaseAscii(value)) : param.replace.end();
    if (replaced != param.replace.end()) {
      line += replaced->second;
    } else if (!groupPart && param.replace.empty() && !param.ownText.empty()) {
      line += param.ownText;
    } else {
      if (auto refusal = LineValueRefusal(param.name, value, OddQuoteCount(line))) {
        refusal_ = "the command '" + entry.name + "' is not sent: " + *refusal;
        return kRefused;
      }
      line += value;
    }
    line += param.after;
  }
  return kDone;
}
