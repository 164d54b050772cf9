/*
 * Builds the table from XML text and answers lookups in it. FromText makes one shared entry per
 * named command, with its parts read by ReadParam, and stores it twice: in entries_ for document
 * order and in byKey_ for exact keys. Find uses byKey_ for the console and walks entries_ for
 * automation, so both must be filled together.
 */
#include "control_client/transform_table.h"

#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/document.h"

namespace {

// Keeps the case of both texts, and an empty module id leaves the colon: "add" becomes "add:".
std::string KeyOf(std::string_view name, std::string_view moduleId) {
  return std::string(name) + ":" + std::string(moduleId);
}

SharedPtr<TransformTable::CommandParam> ReadParam(const xml::XmlElement& element) {
  SharedPtr<TransformTable::CommandParam> param(new TransformTable::CommandParam);
  param->name = element.GetAttribute("name", "");
  param->before = element.GetAttribute("before", "");
  param->after = element.GetAttribute("after", "");
  param->noSpace = element.HasAttribute("nospace");
  param->toLineEnd = element.HasAttribute("toLineEnd");
  // Presence is kept apart from the text, so an empty cleanIfValue still counts and drops an empty
  // value.
  param->clean = element.HasAttribute("cleanIfValue");
  param->cleanValue = element.GetAttribute("cleanIfValue", "");
  param->group = ParseBool(element.GetAttribute("isGroup", ""), false);
  param->groupSeparator = element.GetAttribute("groupItemsSeparator", "");
  param->ownText = element.GetText();
  param->unlessParam = element.GetAttribute("unlessParam", "");
  const xml::XmlNodeList replaces = element.GetChildren("replace");
  for (int i = 0; i < replaces.GetCount(); ++i) {
    const xml::XmlElement replace = replaces.GetItem(i);
    if (replace.HasAttribute("name")) {
      // Keys are lower-cased, so a lookup must lower-case its value too; of two names that differ
      // only in case the later wins.
      param->replace[LowerCaseAscii(replace.GetAttribute("name", ""))] = replace.GetText();
    }
  }
  return param;
}

}  // namespace

TransformTable TransformTable::FromText(std::string_view xmlText) {
  TransformTable table;
  xml::XmlDocument doc;
  doc.Create();
  if (!doc.LoadXml(xmlText)) return table;
  const xml::XmlElement transform = doc.GetChild("transform");
  if (!transform.IsValid()) return table;
  const xml::XmlNodeList commands = transform.GetChildren("cmd");
  for (int i = 0; i < commands.GetCount(); ++i) {
    const xml::XmlElement command = commands.GetItem(i);
    if (!command.HasAttribute("name")) continue;
    SharedPtr<CommandProperties> entry(new CommandProperties);
    entry->name = command.GetAttribute("name", "");
    entry->moduleId = command.GetAttribute("moduleid", "");
    const xml::XmlNodeList params = command.GetChildren("param");
    for (int p = 0; p < params.GetCount(); ++p) entry->parts.push_back(ReadParam(params.GetItem(p)));
    table.entries_.push_back(entry);
    // Replaces an earlier entry with the same key here, while entries_ keeps both.
    table.byKey_[KeyOf(entry->name, entry->moduleId)] = entry;
  }
  return table;
}

TransformTable::Lookup TransformTable::Find(Profile profile, std::string_view name,
                                            std::string_view moduleId,
                                            const CommandProperties** entry) const {
  *entry = nullptr;
  if (profile == Profile::kConsole) {
    const auto found = byKey_.find(KeyOf(name, moduleId));
    // An empty table also ends here: the console never gets kNoTable.
    if (found == byKey_.end()) return Lookup::kNoEntry;
    *entry = found->second.Get();
    return Lookup::kFound;
  }
  if (entries_.empty()) return Lookup::kNoTable;
  for (const SharedPtr<CommandProperties>& candidate : entries_) {
    if (!EqualsIgnoringCase(candidate->name, name)) continue;
    if (!moduleId.empty() && !EqualsIgnoringCase(candidate->moduleId, moduleId)) continue;
    // Ends the search, even if a later entry with parts would match.
    if (candidate->parts.empty()) return Lookup::kNoEntry;
    *entry = candidate.Get();
    return Lookup::kFound;
  }
  return Lookup::kNoEntry;
}
