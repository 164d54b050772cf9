#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage_service/control/command_line.h"
#include "platform/storage_service/control/control_reply.h"

namespace storage_service::control {

// Status codes of failures the handlers answer besides those of control_reply.h.
inline constexpr int kStatusNotSupported = 101;

// The error form: a status line with a description that names what failed and with which
// value (never a secret).
ControlReply ErrorReply(int code, std::string description);
// A feature this service does not have.
ControlReply NotSupported(std::string_view feature);
// The option's value, "" when it is missing.
std::string OptionText(const CommandLine& line, std::string_view name);
// The value of a required option; false with `reply` set to the parameter error when it is
// missing or empty.
bool RequireOption(const CommandLine& line, std::string_view name, std::string* value,
                   ControlReply* reply);
// A target or device name fits on one protocol line and in the configuration: printable, no
// blanks or quotes, at most 223 characters.
bool IsPlainName(std::string_view name);
// What separates the devices of a target's definition; no device name holds one of them.
inline constexpr std::string_view kDeviceListSeparators = ",;|";
// A plug-in's status as a text for an error description ("0x0000001F").
std::string StatusText(std::uint32_t status);
// `text` with '&', '<' and '>' written as entities, for element content.
std::string XmlEscaped(std::string_view text);
// The non-empty items of `text` split at any of `separators`, blanks around them trimmed.
std::vector<std::string> SplitItems(std::string_view text, std::string_view separators);

}  // namespace storage_service::control
