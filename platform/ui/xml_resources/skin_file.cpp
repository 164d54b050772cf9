/*
 * Reads a skin in one forward pass over the XML and gives either a complete result or nothing. The
 * bytes of a plain file are taken into memory under a size limit before the XML reader sees them.
 * The prolog and the root are checked next, then the sections are read in whatever order they
 * stand. A refusal pairs the empty result with its reason, so a caller gets no half-read skin.
 */
#include "platform/ui/xml_resources/skin_file.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QXmlStreamReader>

#include <algorithm>

#include "platform/os/hex_digits.h"

namespace ui {
namespace {

std::optional<SkinFile> Refused(std::string* error, std::string why) {
  if (error != nullptr) *error = std::move(why);
  return std::nullopt;
}

// "#RRGGBB" to 0xRRGGBB.
std::optional<uint32_t> ColorValue(const std::string& text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  uint32_t value = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    const int digit = os::HexDigitValue(text[i]);
    if (digit < 0) return std::nullopt;
    // Moves the digits read so far up one place: for "#3A6EA5" the value goes 3, then 3 * 16 + 10
    // = 58 (0x3A), and so on to 0x3A6EA5. Six digits cannot exceed 0xFFFFFF, so nothing overflows.
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return value;
}

}  // namespace

std::optional<SkinFile> ReadSkinFile(const std::string& path, std::string* error) {
  // Only a plain file: opening a pipe or a device put there would wait for a writer, or never end.
  if (!QFileInfo(QString::fromStdString(path)).isFile()) return Refused(error, "the skin is no plain file");
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return Refused(error, "the skin file cannot be read");
  if (file.size() > kMaxSkinFileBytes) return Refused(error, "the skin file is too large");
  // One byte more than the limit is asked for, so a file that grew after the size check shows up
  // as 262145 bytes and is refused, not cut short.
  const QByteArray bytes = file.read(kMaxSkinFileBytes + 1);
  if (bytes.size() > kMaxSkinFileBytes) return Refused(error, "the skin file is too large");
  QXmlStreamReader reader(bytes);
  // A skin has no use for a document type: its entities would only be a way to make the file
  // grow in reading or to name other files.
  while (!reader.atEnd() && !reader.isStartElement()) {
    reader.readNext();
    if (reader.isDTD()) return Refused(error, "the skin file declares a document type");
  }
  if (!reader.isStartElement() || reader.name() != QLatin1String("visualStyle")) {
    return Refused(error, "the file is no visual style");
  }
  SkinFile skin;
  while (reader.readNextStartElement()) {
    if (reader.name() == QLatin1String("documentation")) {
      while (reader.readNextStartElement()) {
        // The attributes must be looked at before readElementText, which moves the reader on to
        // the end tag.
        const bool name = reader.name() == QLatin1String("property") &&
                          reader.attributes().value(QLatin1String("name")) == QLatin1String("DisplayName");
        const QString text = reader.readElementText(QXmlStreamReader::SkipChildElements);
        if (name) skin.display_name = text.toStdString();
      }
    } else if (reader.name() == QLatin1String("colors")) {
      while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("color")) return Refused(error, "an unknown entry among the colours");
        const std::string name = reader.attributes().value(QLatin1String("name")).toString().toStdString();
        const auto known = std::find_if(kSkinColorNames.begin(), kSkinColorNames.end(), [&](const char* n) { return name == n; });
        if (known == kSkinColorNames.end()) return Refused(error, "an unknown colour name");
        if (std::any_of(skin.colors.begin(), skin.colors.end(), [&](const SkinColor& c) { return c.name == name; })) {
          return Refused(error, "a colour named twice");
        }
        const std::optional<uint32_t> value =
            ColorValue(reader.attributes().value(QLatin1String("value")).toString().toStdString());
        if (!value) return Refused(error, "a colour value that is not #RRGGBB");
        skin.colors.push_back({name, *value});
        // Moves to the end of this colour. Without it the next readNextStartElement would meet
        // that end tag, return false and end the loop after the first colour.
        reader.skipCurrentElement();
      }
    } else {
      reader.skipCurrentElement();
    }
  }
  // The loops stop on a parse error just as they do at a closing tag, so this check is what tells
  // a broken file from a finished one.
  if (reader.hasError()) return Refused(error, "the skin file is no well-formed XML");
  if (skin.colors.empty()) return Refused(error, "the skin gives no colour");
  return skin;
}

}  // namespace ui
