#pragma once

// The reading helpers shared by the template documents of the UI layer (dialogs, menus), for
// the layer's own sources only (it includes the toolkit's XML reader).

#include <QXmlStreamReader>

#include <string>
#include <string_view>

namespace ui {

// Reads one document and keeps the first error, prefixed with where the reader stood
// ("dialog 170, control 2: ..."). Derived readers walk the elements and set `where_`.
class TemplateDocumentReader {
 public:
  TemplateDocumentReader(std::string_view xml, std::string* error)
      : xml_(QByteArray(xml.data(), static_cast<qsizetype>(xml.size()))), error_(error) {}

 protected:
  // Reads the root element; false (with the error) when it is not `name`.
  bool OpenRoot(const char* name) {
    if (xml_.readNextStartElement() && xml_.name() == QLatin1String(name)) return true;
    // append, not operator+: g++ 12 sees the moved temporary of a + chain here as read out of
    // bounds (-Warray-bounds) when the Qt headers come precompiled.
    return Fail(std::string("the document's root element is not '").append(name).append("'"));
  }
  // True, or false with the error, when the document as a whole was well-formed.
  bool FinishDocument() {
    if (!xml_.hasError()) return true;
    return Fail("malformed XML at line " + std::to_string(xml_.lineNumber()) + ": " + xml_.errorString().toStdString());
  }

  bool Has(const char* name) const { return xml_.attributes().hasAttribute(QLatin1String(name)); }
  std::string Text(const char* name) const { return xml_.attributes().value(QLatin1String(name)).toString().toStdString(); }
  std::string Name() const { return xml_.name().toString().toStdString(); }
  // The words of the attribute "style".
  QStringList StyleWords() const {
    return xml_.attributes().value(QLatin1String("style")).toString().split(' ', Qt::SkipEmptyParts);
  }

  // Reads a decimal attribute; a missing one fails only when required.
  bool Int(const char* name, int& value, bool required = true) {
    if (!Has(name)) return !required || Fail(std::string("the attribute '") + name + "' is missing");
    bool ok = false;
    const QString text = xml_.attributes().value(QLatin1String(name)).toString();
    value = text.toInt(&ok);
    return ok || Fail(std::string("the attribute '") + name + "' is not a number: '" + text.toStdString() + "'");
  }

  bool Fail(const std::string& what) {
    if (error_ != nullptr) *error_ = (where_.empty() ? "" : where_ + ": ") + what;
    return false;
  }

  QXmlStreamReader xml_;
  std::string where_;

 private:
  std::string* error_;
};

}  // namespace ui
