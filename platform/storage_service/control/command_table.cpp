/*
 * Finds the handler for a parsed command line and runs it once the line has passed the checks. The
 * order in Dispatch matters: the screen comes first, then the lookup, whose entry decides whether
 * a malformed line may go on, and the login check comes last before the handler.
 */
#include "platform/storage_service/control/command_table.h"

#include <utility>

#include "platform/storage_service/control/command_line.h"
#include "platform/storage_service/control/login_commands.h"

namespace storage_service::control {

void CommandTable::Add(std::string name, Access access, Handler handler, LineText text) {
  // The name is copied here because the next statement moves it into the key.
  Entry entry{name, access, std::move(handler), text};
  entries_.insert_or_assign(std::move(name), std::move(entry));
}

const CommandTable::Entry* CommandTable::Find(const CommandLine& line) const {
  if (line.words.empty()) return nullptr;
  // The longer name wins: "auth start" is tried before "auth".
  if (line.words.size() >= 2) {
    const auto two = entries_.find(line.words[0] + " " + line.words[1]);
    if (two != entries_.end()) return &two->second;
  }
  const auto one = entries_.find(line.words[0]);
  return one == entries_.end() ? nullptr : &one->second;
}

ControlReply CommandTable::Dispatch(ControlSession& session, const CommandLine& line) const {
  if (screen_) {
    if (std::optional<ControlReply> answer = screen_(session, line)) return std::move(*answer);
  }
  const Entry* entry = Find(line);
  // A line refused whole has no words, so it finds no entry and gets its reason here, not the
  // unknown-command reply.
  if (line.malformed && (entry == nullptr || entry->text != LineText::kRaw)) {
    // A value cut at a quote would be taken for the whole value: nothing of the line is used.
    ControlReply refused = ControlReply::Failure(kStatusSyntaxError, "Syntax error");
    refused.description = *line.malformed;
    return refused;
  }
  if (entry == nullptr) {
    return ControlReply::UnknownCommand(line.words.empty() ? "" : line.words[0]);
  }
  if (entry->access == Access::kLoggedIn && !session.loggedIn) {
    return ControlReply::Failure(kStatusLoginFailure, "Not logged in");
  }
  ControlReply reply = entry->handler(session, line);
  reply.MakeTextWellFormed();
  return reply;
}

CommandTable MakeServiceCommandTable() {
  CommandTable table;
  AddLoginCommands(table);
  table.Add("nop", CommandTable::Access::kLoggedIn,
            [](ControlSession&, const CommandLine&) { return ControlReply::Ok(); });
  return table;
}

}  // namespace storage_service::control
