#include "platform/storage_service/control/control_reply.h"

#include <algorithm>

#include "platform/os/text.h"

namespace storage_service::control {
namespace {

// A control byte a peer must not receive inside a text: it would end a line or the reply
// early, or cut the reply short (clients read a reply up to its first NUL).
bool IsControlByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && c != '\t') || byte == 0x7f;
}

// A value never ends its line early: line ends, NUL and other control bytes become blanks.
std::string OneLine(std::string value) {
  for (char& c : value) {
    if (IsControlByte(c)) c = ' ';
  }
  return value;
}

// A description keeps its lines but never holds an empty one, which would end the reply
// before the description does: lines are joined by CR LF, empty lines and trailing line ends
// are dropped, other control bytes become blanks.
std::string DescriptionLines(const std::string& description) {
  std::string text;
  std::size_t start = 0;
  while (start <= description.size()) {
    std::size_t end = description.find_first_of("\r\n", start);
    if (end == std::string::npos) end = description.size();
    const std::string line = OneLine(description.substr(start, end - start));
    if (line.find_first_not_of(" \t") != std::string::npos) {
      if (!text.empty()) text += "\r\n";
      text += line;
    }
    start = end + 1;
  }
  return text;
}

// The quoted form of a LinesField value.
std::string QuotedLines(const std::string& value) {
  std::string text = "\"";
  std::size_t start = 0;
  while (true) {
    const std::size_t end = value.find('\r', start);
    std::string line = OneLine(value.substr(start, end == std::string::npos ? std::string::npos : end - start));
    for (std::size_t quote = line.find('"'); quote != std::string::npos; quote = line.find('"', quote)) {
      line.replace(quote, 1, "\xEF\xBF\xBD");
    }
    text += line;
    if (end == std::string::npos) break;
    text += "\r\n";
    start = end + 1;
  }
  return text + "\"";
}

// `text` with each ill-formed UTF-8 part as U+FFFD.
void MakeWellFormed(std::string& text) {
  if (os::IsWellFormedUtf8(text)) return;
  text = *os::Utf16ToUtf8(*os::Utf8ToUtf16(text, os::InvalidText::kReplace), os::InvalidText::kReplace);
}

}  // namespace

void ControlReply::MakeTextWellFormed() {
  MakeWellFormed(status);
  MakeWellFormed(description);
  MakeWellFormed(xmlBody);
  for (auto& [name, value] : fields) {
    MakeWellFormed(name);
    MakeWellFormed(value);
  }
}

std::string ControlReply::RenderHeader() const {
  std::string text = std::to_string(code) + " " + OneLine(status) + "\r\n";
  const std::string lines = DescriptionLines(description);
  if (!lines.empty()) {
    text += "\r\n" + lines + "\r\n\r\n";
    return text;
  }
  if (!xmlBody.empty()) return text + "<?xml version=\"1.0\"?>" + OneLine(xmlBody) + "\r\n\r\n";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto& [name, value] = fields[i];
    const bool lines = std::find(linesFields.begin(), linesFields.end(), i) != linesFields.end();
    text += OneLine(name) + "=" + (lines ? QuotedLines(value) : OneLine(value)) + "\r\n";
  }
  text += "\r\n";
  return text;
}

ControlReply ControlReply::UnknownCommand(std::string_view name) {
  ControlReply reply;
  reply.Field("Unknown_command", std::string(name));
  return reply;
}

}  // namespace storage_service::control
