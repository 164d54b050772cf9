#pragma once

// Builds an XML document text element by element, escaping as XML requires (libxml2's text
// writer underneath). One owner, one thread.

#include <string>
#include <string_view>
#include <vector>

struct _xmlTextWriter;
struct _xmlBuffer;

namespace cimxml {

class Xml_Writer {
 public:
  // Starts a document with the XML declaration (UTF-8), or, without `declaration`, a fragment
  // (for an instance embedded in a string value).
  explicit Xml_Writer(bool declaration = true);
  ~Xml_Writer();
  Xml_Writer(const Xml_Writer&) = delete;
  Xml_Writer& operator=(const Xml_Writer&) = delete;

  void start(const char* element);
  void attribute(const char* name, std::string_view value);
  void text(std::string_view text);
  // Ends the innermost element. Elements that CIM-XML declares empty (NAMESPACE, CLASSNAME,
  // ERROR without content, VALUE.NULL) close as <X/>; every other one gets its end tag, even
  // when empty, since some clients read no other form.
  void end();
  // Writes `xml` as it stands: text another writer made.
  void raw(std::string_view xml);
  // Writes <element>text</element>.
  void element(const char* element, std::string_view text);

  // Ends every open element and the document, and gives the text.
  std::string finish();

 private:
  bool declaration_;
  std::vector<std::string> open_;
  _xmlBuffer* buffer_;
  _xmlTextWriter* writer_;
};

}  // namespace cimxml
