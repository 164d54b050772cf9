#include "platform/storage_service/control/control_reply.h"

namespace storage_service::control {
namespace {

// A value never ends its line early: CR and LF inside it become blanks.
std::string OneLine(std::string value) {
  for (char& c : value) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return value;
}

}  // namespace

std::string ControlReply::RenderHeader() const {
  std::string text = std::to_string(code) + " " + status + "\r\n";
  if (!description.empty()) {
    text += "\r\n" + description + "\r\n\r\n";
    return text;
  }
  if (!xmlBody.empty()) return text + "<?xml version=\"1.0\"?>" + OneLine(xmlBody) + "\r\n\r\n";
  for (const auto& [name, value] : fields) text += OneLine(name) + "=" + OneLine(value) + "\r\n";
  text += "\r\n";
  return text;
}

ControlReply ControlReply::UnknownCommand(std::string_view name) {
  ControlReply reply;
  reply.Field("Unknown_command", std::string(name));
  return reply;
}

}  // namespace storage_service::control
