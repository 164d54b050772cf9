/*
 * Drives libxml2's text writer, which escapes attribute values and text and appends the result to
 * a memory buffer. start pushes the element's name on `open_`, and end pops it after choosing the
 * form of the end tag from that name. finish closes whatever is still open, flushes and copies the
 * buffer out.
 */
#include "platform/cim/xml/xml_writer.h"

#include <libxml/xmlwriter.h>

#include <new>
#include <string>

namespace cimxml {
namespace {

const xmlChar* x(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

}  // namespace

Xml_Writer::Xml_Writer(bool declaration) : declaration_(declaration) {
  buffer_ = xmlBufferCreate();
  writer_ = buffer_ ? xmlNewTextWriterMemory(buffer_, 0) : nullptr;
  if (!writer_) throw std::bad_alloc();
  if (declaration_) xmlTextWriterStartDocument(writer_, "1.0", "utf-8", nullptr);
}

Xml_Writer::~Xml_Writer() {
  // The writer goes first: freeing it can still flush text into the buffer.
  xmlFreeTextWriter(writer_);
  xmlBufferFree(buffer_);
}

void Xml_Writer::start(const char* element) {
  open_.push_back(element);
  xmlTextWriterStartElement(writer_, x(element));
}

void Xml_Writer::attribute(const char* name, std::string_view value) {
  // A string_view need not end in a NUL, which libxml2 needs here, hence the copy.
  std::string v(value);
  xmlTextWriterWriteAttribute(writer_, x(name), x(v.c_str()));
}

void Xml_Writer::text(std::string_view text) {
  std::string t(text);
  xmlTextWriterWriteString(writer_, x(t.c_str()));
}

void Xml_Writer::raw(std::string_view xml) {
  std::string r(xml);
  xmlTextWriterWriteRaw(writer_, x(r.c_str()));
}

void Xml_Writer::end() {
  if (open_.empty()) return;
  const std::string& name = open_.back();
  bool declared_empty = name == "NAMESPACE" || name == "CLASSNAME" || name == "ERROR" || name == "VALUE.NULL";
  if (declared_empty) {
    // Gives the short form only when the element has no content; an ERROR with children still gets
    // its end tag.
    xmlTextWriterEndElement(writer_);
  } else {
    xmlTextWriterFullEndElement(writer_);
  }
  open_.pop_back();
}

void Xml_Writer::element(const char* element, std::string_view text) {
  start(element);
  this->text(text);
  end();
}

std::string Xml_Writer::finish() {
  if (declaration_) {
    while (!open_.empty()) end();
    xmlTextWriterEndDocument(writer_);
  } else {
    while (!open_.empty()) end();
  }
  xmlTextWriterFlush(writer_);
  return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer_)),
                     static_cast<size_t>(xmlBufferLength(buffer_)));
}

}  // namespace cimxml
