#include "platform/storage_service/control/command_line.h"

#include "platform/os/text.h"

namespace storage_service::control {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

// The text between the double quote at `at` and the next one; `at` moves past the closing
// quote. Nothing (and `at` at the line's end) when the quote is not closed or the closing quote
// is followed by anything but a blank or the line's end: the value then held a quote.
std::optional<std::string> QuotedText(std::string_view text, std::size_t& at) {
  const std::size_t close = text.find('"', at + 1);
  const bool closed = close != std::string_view::npos && (close + 1 == text.size() || IsBlank(text[close + 1]));
  if (!closed) {
    at = text.size();
    return std::nullopt;
  }
  std::string quoted(text.substr(at + 1, close - at - 1));
  at = close + 1;
  return quoted;
}

std::string Malformed(std::string_view what, std::size_t start) {
  std::string reason("the line is not read: ");
  reason.append(what).append(" (from column ").append(std::to_string(start + 1));
  reason.append(") holds a double quote or is not closed; no value may hold a double quote");
  return reason;
}

// The value of the `name` attribute of an XML command's first element, or "".
std::string XmlCommandName(std::string_view text) {
  const std::size_t tag_end = text.find('>');
  const std::string_view tag = text.substr(0, tag_end);
  for (const char quote : {'"', '\''}) {
    const std::string key = std::string("name=") + quote;
    const std::size_t at = tag.find(key);
    if (at == std::string_view::npos) continue;
    const std::size_t start = at + key.size();
    const std::size_t end = tag.find(quote, start);
    if (end != std::string_view::npos) return std::string(tag.substr(start, end - start));
  }
  return "";
}

// Splits a line free of NUL characters into its words and options.
CommandLine SplitCommandLine(std::string_view text) {
  CommandLine line;
  line.text = std::string(text);
  const std::size_t first = SkipBlanks(text, 0);
  if (first < text.size() && text[first] == '<') {
    line.isXml = true;
    line.words.push_back(XmlCommandName(text.substr(first)));
    return line;
  }
  std::size_t at = first;
  while (at < text.size()) {
    const bool option = text[at] == '-' && at + 1 < text.size() && !IsBlank(text[at + 1]);
    if (option) {
      std::size_t name_end = at + 1;
      while (name_end < text.size() && text[name_end] != ':' && !IsBlank(text[name_end])) {
        ++name_end;
      }
      std::string name(text.substr(at + 1, name_end - at - 1));
      std::string value;
      at = name_end;
      if (at < text.size() && text[at] == ':') {
        ++at;
        if (at < text.size() && text[at] == '"') {
          const std::size_t start = at;
          std::optional<std::string> quoted = QuotedText(text, at);
          if (!quoted) {
            line.malformed = Malformed("the quoted value of the option '-" + name + "'", start);
            return line;
          }
          value = std::move(*quoted);
        } else {
          const std::size_t start = at;
          while (at < text.size() && !IsBlank(text[at])) ++at;
          value = std::string(text.substr(start, at - start));
        }
      }
      line.options.emplace_back(std::move(name), std::move(value));
    } else if (text[at] == '"') {
      // A quoted word, such as a plug-in type with a blank in it, is one word without quotes.
      const std::size_t start = at;
      std::optional<std::string> quoted = QuotedText(text, at);
      if (!quoted) {
        line.malformed = Malformed("a quoted word", start);
        return line;
      }
      line.words.push_back(std::move(*quoted));
    } else {
      const std::size_t start = at;
      while (at < text.size() && !IsBlank(text[at])) ++at;
      line.words.emplace_back(text.substr(start, at - start));
    }
    at = SkipBlanks(text, at);
  }
  return line;
}

// The part of `line` that is not UTF-8, or nullopt when none of its words and options is (the
// line was not split whole). The name never holds the bad bytes: it goes back in the reply,
// which must stay readable.
std::optional<std::string> NotUtf8Part(const CommandLine& line) {
  if (line.isXml) return std::string("the XML command");
  for (std::size_t word = 0; word < line.words.size(); ++word) {
    if (!os::IsWellFormedUtf8(line.words[word])) return "word " + std::to_string(word + 1);
  }
  for (const auto& [name, value] : line.options) {
    if (!os::IsWellFormedUtf8(name)) return std::string("the name of an option");
    if (!os::IsWellFormedUtf8(value)) return "the value of the option '-" + name + "'";
  }
  return std::nullopt;
}

// Nothing of `line` reaches a handler, not even one that reads the raw text: without words the
// command table finds none and refuses the line.
void RefuseWhole(CommandLine& line, std::string reason) {
  line.malformed = std::move(reason);
  line.words.clear();
  line.options.clear();
}

}  // namespace

std::optional<std::string> CommandLine::Option(std::string_view name) const {
  for (const auto& [option, value] : options) {
    if (option == name) return value;
  }
  return std::nullopt;
}

std::string CommandLine::TextAfterWords(std::size_t count) const {
  std::size_t at = SkipBlanks(text, 0);
  for (std::size_t word = 0; word < count; ++word) {
    while (at < text.size() && !IsBlank(text[at])) ++at;
    if (at >= text.size()) return "";
    ++at;  // one separating blank; further blanks belong to the value
  }
  return at < text.size() ? text.substr(at) : "";
}

CommandLine ParseCommandLine(std::string_view text) {
  // Values travel on to plug-ins as C strings, where a NUL would silently cut them short (a
  // folder "a<NUL>b" would be created as "a"): such a line is refused whole.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    CommandLine line;
    line.text = std::string(text);
    RefuseWhole(line, "the line is not read: it holds a NUL character (at column " + std::to_string(nul + 1) + ")");
    return line;
  }
  CommandLine line = SplitCommandLine(text);
  // Text on the wire is UTF-8. A value that is not would be stored and then written into every
  // reply listing it, where the client cannot read the reply at all: one bad device name would
  // hide every device. Such a line is refused whole, naming the part where it can.
  if (!os::IsWellFormedUtf8(line.text)) {
    std::string reason("the line is not read: ");
    reason.append(NotUtf8Part(line).value_or("a value")).append(" is not valid UTF-8");
    RefuseWhole(line, std::move(reason));
  }
  return line;
}

}  // namespace storage_service::control
