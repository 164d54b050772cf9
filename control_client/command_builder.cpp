/*
 * Keeps a command as an XML tree under `cmd` and writes it out on request, as XML or as a raw
 * line. Parameters and group items both go in through AppendValueElement, and lookups go through
 * FindParam, which reads the tree afresh, so imported parameters are found like added ones.
 */
#include "control_client/command_builder.h"

#include "control_client/line_guard.h"

xml::XmlElement AppendValueElement(xml::XmlElement& parent, std::string_view name,
                                   std::string_view value) {
  xml::XmlElement element;
  // Only a bad name is swallowed here, and AddParam reports it as false; an error from the value
  // is raised again below.
  try {
    element = parent.AppendChild(name);
  } catch (const xml::XmlError&) {
    return xml::XmlElement();
  }
  try {
    element.AppendCData(value);
  } catch (const xml::XmlError&) {
    element.RemoveFromParent();  // a value XML cannot hold: no half-built parameter stays
    throw;
  }
  return element;
}

LVCommandBuilder::LVCommandBuilder(std::string_view commandName) : name_(commandName) {
  document_.Create("cmd");
  cmd_ = document_.GetRoot();
  if (!name_.empty()) cmd_.SetAttribute("name", name_);
}

LVCommandBuilder::LVCommandBuilder(std::string_view commandName, std::string_view paramsXml)
    : LVCommandBuilder(commandName) {
  ImportParams(paramsXml);
}

void LVCommandBuilder::ImportParams(std::string_view paramsXml) {
  xml::XmlDocument params;
  params.Create();
  if (!params.LoadXml(paramsXml)) return;
  cmd_.AppendChildNodesOf(params.GetRoot());
}

bool LVCommandBuilder::AddParam(std::string_view name, std::string_view value) {
  return AppendValueElement(cmd_, name, value).IsValid();
}

void LVCommandBuilder::SetName(std::string_view commandName) {
  if (commandName.empty()) return;
  name_ = commandName;
  cmd_.SetAttribute("name", name_);
}

void LVCommandBuilder::SetModuleId(std::string_view moduleId) {
  if (!moduleId.empty()) cmd_.SetAttribute("moduleid", moduleId);
}

SharedPtr<LVCommandParametersGroup> LVCommandBuilder::GetGroup(std::string_view name) {
  // An existing group is reused, so repeated calls with one name add their items to the same
  // element.
  xml::XmlElement group = FindParam(name);
  if (!group.IsValid()) group = cmd_.AppendChild(name);
  return SharedPtr<LVCommandParametersGroup>(new LVCommandParametersGroup(group));
}

void LVCommandParametersGroup::AddItem(std::string_view value) {
  AppendValueElement(group_, "item", value);
}

xml::XmlElement LVCommandBuilder::FindParam(std::string_view name) const {
  const xml::XmlNodeList children = cmd_.GetChildNodes();
  for (int i = 0; i < children.GetCount(); ++i) {
    xml::XmlElement child = children.GetItem(i);
    // Names match exactly, case included, and the first of several duplicates is taken;
    // RemoveParam therefore removes one per call.
    if (child.IsValid() && child.GetName() == name) return child;
  }
  return xml::XmlElement();
}

std::string LVCommandBuilder::GetXml() const {
  if (!rawLineWord_) return cmd_.GetXml();
  std::string line = *rawLineWord_;
  const xml::XmlNodeList children = cmd_.GetChildNodes();
  for (int i = 0; i < children.GetCount(); ++i) {
    const xml::XmlElement child = children.GetItem(i);
    if (!child.IsValid()) continue;
    const std::string name = child.GetName();
    const std::string value = child.GetText();
    // Each value is checked before it joins the line, since it will stand between quotes; a
    // refusal throws and no partial line is returned.
    if (auto refusal = LineValueRefusal(name, value, LineValuePlace::kQuoted)) {
      throw CommandRefused("the command '" + *rawLineWord_ + "' is not sent: " + *refusal);
    }
    // With the word "create" and a parameter size of 10 the line reads: create -size:"10"
    line += " -" + name + ":\"" + value + "\"";
  }
  return line;
}

void LVCommandBuilder::SetRawLineMode(std::string_view word) { rawLineWord_ = std::string(word); }

std::string LVCommandBuilder::GetParam(std::string_view name) const {
  const xml::XmlElement param = FindParam(name);
  return param.IsValid() ? param.GetText() : std::string();
}

void LVCommandBuilder::RemoveParam(std::string_view name) {
  xml::XmlElement param = FindParam(name);
  if (param.IsValid()) param.RemoveFromParent();
}
