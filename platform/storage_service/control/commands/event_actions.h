#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace storage_service::control {

struct CommandServices;

// The event actions the clients add: rows of the control store's table "eventactions", each
// cookie, type, severity mask, code mask, then the action's settings as name and value pairs.
inline constexpr char kEventActionsTable[] = "eventactions";
enum EventActionColumn { kActionCookie, kActionType, kActionSeverity, kActionCodes, kActionSettings };

// The service's own notification kind: each matching event's line, after the action's tag, in
// its journal file.
inline constexpr char kJournalType[] = "journal";

// Why the file that an action `row` (as the table keeps it) names could never take an event's
// line: a path the volume table refuses, a folder that leads out of its volume, or a folder in
// the file's place. Nothing for a kind that writes no file, or a file that can take lines.
std::optional<std::string> ActionFileRefusal(const CommandServices& services,
                                             const std::vector<std::string>& row);

// Carries out the text-file and journal actions that take an event of `code` and `severity`: each appends
// `line` (after a journal's tag) and a line break to its file, a Windows path through the volume table. A file that
// cannot be written, or a path that would leave its volume, loses only that line. Any thread.
void RunEventActions(CommandServices& services, uint32_t code, uint32_t severity,
                     const std::string& line);

}  // namespace storage_service::control
