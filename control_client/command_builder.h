#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/memory/shared_ptr.h"
#include "foundation/xml/document.h"

class LVCommandParametersGroup;

// Builds one control command as the XML element `cmd`: attribute `name` (the command),
// optional attribute `moduleid`, one child element per parameter holding its value unchanged in
// one CDATA section, and group elements holding one `item` per list entry. GetXml gives the
// element's text for the connection table, whose transform turns it into the protocol line.
//
// A builder serves one command on one thread and is then dropped; group handles share its
// document and must not outlive it. Parameter names that are no valid XML names are skipped;
// other XML errors surface as xml::XmlError.
class LVCommandBuilder {
 public:
  explicit LVCommandBuilder(std::string_view commandName);
  // Then ImportParams(paramsXml).
  LVCommandBuilder(std::string_view commandName, std::string_view paramsXml);
  virtual ~LVCommandBuilder() = default;
  LVCommandBuilder(const LVCommandBuilder&) = delete;
  LVCommandBuilder& operator=(const LVCommandBuilder&) = delete;

  // Moves every child node of the document element of `paramsXml`, in order, to the end of
  // `cmd`; a text that does not parse imports nothing.
  void ImportParams(std::string_view paramsXml);
  // Whether the parameter was kept: a name that is no valid XML name is skipped.
  bool AddParam(std::string_view name, std::string_view value);
  // An empty name does nothing; otherwise sets or replaces `name` (the command).
  void SetName(std::string_view commandName);
  // An empty id does nothing; otherwise sets or replaces `moduleid`.
  void SetModuleId(std::string_view moduleId);
  // The first child of `cmd` named `name`, appended when there is none.
  SharedPtr<LVCommandParametersGroup> GetGroup(std::string_view name);
  std::string GetName() const { return name_; }
  // The `cmd` element's XML text (no declaration); in raw-line mode the raw line instead.
  // Raises CommandRefused in raw-line mode when a value would change the shape of the line.
  std::string GetXml() const;

  // The automation library's further operations for its server object:
  // Raw-line mode: GetXml gives `word` followed by ` -name:"value"` for every parameter.
  void SetRawLineMode(std::string_view word);
  // The text of the parameter `name`, empty when there is none.
  std::string GetParam(std::string_view name) const;
  // Removes the parameter `name` when there is one.
  void RemoveParam(std::string_view name);

 private:
  xml::XmlElement FindParam(std::string_view name) const;

  xml::XmlDocument document_;
  xml::XmlElement cmd_;
  std::string name_;
  std::optional<std::string> rawLineWord_;
};

// A handle on one group element of a builder.
class LVCommandParametersGroup {
 public:
  explicit LVCommandParametersGroup(xml::XmlElement group) : group_(std::move(group)) {}
  // Appends an `item` holding `value` in one CDATA section.
  void AddItem(std::string_view value);

 private:
  xml::XmlElement group_;
};

// Appends to `parent` an element `name` holding `value` unchanged in one CDATA section. Returns
// the element, or an empty element (and nothing appended) when `name` is no valid XML name.
// Raises xml::XmlError, appending nothing, for a value that XML cannot hold (a NUL).
xml::XmlElement AppendValueElement(xml::XmlElement& parent, std::string_view name,
                                   std::string_view value);
