#include "control_client/command_transform.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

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

// The element children of `cmd`, the command's parameters, in order.
std::vector<xml::XmlElement> ParameterElements(const xml::XmlElement& cmd) {
  std::vector<xml::XmlElement> elements;
  const xml::XmlNodeList children = cmd.GetChildNodes();
  for (int i = 0; i < children.GetCount(); ++i) {
    xml::XmlElement child = children.GetItem(i);
    if (child.IsValid()) elements.push_back(child);
  }
  return elements;
}

// The position among `parameters` of the element for a named part: the first of that exact
// name, else (in the console) the first whose name differs only in the case of its letters;
// nothing when there is none.
std::optional<std::size_t> ValueElement(const std::vector<xml::XmlElement>& parameters,
                                        std::string_view name, Profile profile,
                                        const std::set<std::string, std::less<>>& partNames) {
  std::optional<std::size_t> folded;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const std::string childName = parameters[i].GetName();
    if (childName == name) return i;
    // A parameter that another part of the line names exactly belongs to that part.
    if (!folded && profile == Profile::kConsole && EqualsIgnoringCase(childName, name) &&
        partNames.find(childName) == partNames.end()) {
      folded = i;
    }
  }
  return folded;
}

// The entries of a group parameter, joined; the separator goes before an entry only when the
// text so far is not empty. A group given as a plain text (the automation library sends its
// lists already joined) is that text.
std::string JoinedItems(const xml::XmlElement& group, std::string_view separator) {
  std::string joined;
  bool anyItem = false;
  const xml::XmlNodeList items = group.GetChildNodes();
  for (int i = 0; i < items.GetCount(); ++i) {
    const xml::XmlElement item = items.GetItem(i);
    if (!item.IsValid()) continue;
    anyItem = true;
    if (!joined.empty()) joined += separator;
    joined += item.GetText();
  }
  return anyItem ? joined : group.GetText();
}

constexpr std::string_view kPluginNameParameter = "pluginname";

// The test runner starts every test program with this variable, so that the tests of every
// caller of the transform run in its test mode.
constexpr const char* kUnusedParametersFailVariable = "LUMIVANE_UNUSED_PARAMETERS_FAIL";

bool TestModeAskedFor() {
  const char* value = std::getenv(kUnusedParametersFailVariable);
  return value != nullptr && std::string_view(value) == "1";
}

std::atomic<bool> unusedParametersFail{TestModeAskedFor()};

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

void CLVConnectTransformTo::SetUnusedParametersFail(bool on) { unusedParametersFail = on; }

bool CLVConnectTransformTo::UnusedParametersFail() { return unusedParametersFail; }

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
  const int result = BuildLine(*entry, cmd, built);
  if (result != kDone) {
    line.clear();
    return result;
  }
  line = std::move(built);
  return kDone;
}

int CLVConnectTransformTo::BuildLine(const TransformTable::CommandProperties& entry,
                                     const xml::XmlElement& cmd, std::string& line) {
  const std::vector<xml::XmlElement> parameters = ParameterElements(cmd);
  std::vector<bool> used(parameters.size(), false);
  // Where each value went, checked once the whole line shows which quotes enclose it.
  struct WrittenValue {
    const std::string* name;
    std::size_t start;
    std::size_t end;
    bool toLineEnd;
  };
  std::vector<WrittenValue> written;
  std::set<std::string, std::less<>> partNames;
  for (const SharedPtr<TransformTable::CommandParam>& part : entry.parts) partNames.insert(part->name);
  for (const SharedPtr<TransformTable::CommandParam>& part : entry.parts) {
    const TransformTable::CommandParam& param = *part;
    if (!param.unlessParam.empty() &&
        ValueElement(parameters, param.unlessParam, profile_, partNames)) {
      continue;
    }
    xml::XmlElement valueElement;
    if (!param.name.empty()) {
      const std::optional<std::size_t> found = ValueElement(parameters, param.name, profile_, partNames);
      if (!found) continue;
      used[*found] = true;
      valueElement = parameters[*found];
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
      written.push_back({&param.name, line.size(), line.size() + value.size(), param.toLineEnd});
      line += value;
    }
    line += param.after;
  }
  // Values hold no quote once they pass the guard, so the quotes of the line are the table's
  // (a value read to the line's end comes after them all).
  for (const WrittenValue& value : written) {
    const LineValuePlace place = value.toLineEnd && value.end == line.size()
                                     ? LineValuePlace::kToLineEnd
                                     : LiesBetweenQuotes(line, value.start, value.end) ? LineValuePlace::kQuoted
                                                                                       : LineValuePlace::kBare;
    if (auto refusal = LineValueRefusal(
            *value.name, std::string_view(line).substr(value.start, value.end - value.start), place)) {
      refusal_ = "the command '" + entry.name + "' is not sent: " + *refusal;
      return kRefused;
    }
  }
  if (UnusedParametersFail()) {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
      // The plug-in's name goes with every command a described operation or validator sends,
      // for the lines that address a plug-in; the others are meant to leave it out.
      if (used[i] || parameters[i].GetName() == kPluginNameParameter) continue;
      refusal_ = "the command '" + entry.name + "' hands the parameter '" +
                 parameters[i].GetName() + "', which its line never uses";
      return kUnusedParameter;
    }
  }
  return kDone;
}
