/*
 * Streams through a style file until the wanted property of a documentation section turns up, and
 * answers with an empty string on every other way out.
 */
#include "platform/ui/xml_resources/visual_style.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QXmlStreamReader>

namespace ui {

std::string GetVisualStyleDocumentationProperty(const std::string& path, std::string_view name) {
  // Only a plain file: opening a pipe or a device put among the styles would wait for a writer.
  if (!QFileInfo(QString::fromStdString(path)).isFile()) return {};
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QXmlStreamReader reader(&file);
  if (!reader.readNextStartElement() || reader.name() != QLatin1String("visualStyle")) return {};
  const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  while (reader.readNextStartElement()) {
    if (reader.name() != QLatin1String("documentation")) {
      reader.skipCurrentElement();
      continue;
    }
    while (reader.readNextStartElement()) {
      // Decided before the text is read, since readElementText leaves the reader on the end tag,
      // where the element's attributes are gone.
      const bool match = reader.name() == QLatin1String("property") &&
                         reader.attributes().value(QLatin1String("name")) == wanted;
      const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
      // The first match ends the search, so the rest of the file is not parsed. Text cut off by a
      // parse error is not returned.
      if (match && !reader.hasError()) return text.toStdString();
    }
  }
  return {};
}

}  // namespace ui
