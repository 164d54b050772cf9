#include "platform/storage_service/control/commands/handler_support.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace storage_service::control {

ControlReply ErrorReply(int code, std::string description) {
  ControlReply reply =
      ControlReply::Failure(code, code == kStatusParameterError ? "Invalid parameter" : "Failed");
  reply.description = std::move(description);
  return reply;
}

ControlReply NotSupported(std::string_view feature) {
  ControlReply reply = ControlReply::Failure(kStatusNotSupported, "Not supported");
  reply.description = std::string(feature) + " is not supported by this storage service";
  return reply;
}

std::string OptionText(const CommandLine& line, std::string_view name) {
  return line.Option(name).value_or("");
}

bool RequireOption(const CommandLine& line, std::string_view name, std::string* value,
                   ControlReply* reply) {
  *value = OptionText(line, name);
  if (!value->empty()) return true;
  *reply = ErrorReply(kStatusParameterError, "the option -" + std::string(name) + " is missing");
  return false;
}

bool IsPlainName(std::string_view name) {
  return !name.empty() && name.size() <= 223 &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return std::isgraph(static_cast<unsigned char>(c)) && c != '"';
         });
}

std::string StatusText(std::uint32_t status) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", status);
  return text;
}

std::string XmlEscaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::vector<std::string> SplitItems(std::string_view text, std::string_view separators) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(separators, start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view item = text.substr(start, end - start);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (!item.empty()) items.emplace_back(item);
    start = end + 1;
  }
  return items;
}

}  // namespace storage_service::control
