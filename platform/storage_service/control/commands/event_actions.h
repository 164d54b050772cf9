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

// The login an e-mail rule may carry beside the settings the console sends ("smtpHost",
// "smtpPort", "recepient", "mailFrom", "subj"): the mail server's login name and password. The
// password is kept sealed under the service's key and listed as stars.
inline constexpr char kMailLoginSetting[] = "smtpLogin";
inline constexpr char kMailPasswordSetting[] = "smtpPassword";

// Checks an action `row` (as the table keeps it) that a client adds and readies it to be kept:
// why it could never be carried out (a file a line could never reach: a path the volume table
// refuses, a folder that leads out of its volume, a folder in the file's place; an e-mail rule
// without a server or recipients, with an address or a subject that could add a header or a
// recipient of its own), or nothing once its password is sealed in the row and known to the
// log as a text no line may show.
std::optional<std::string> PrepareEventAction(CommandServices& services, std::vector<std::string>& row);

// The option of an added e-mail rule that names a kept rule whose password it takes: a client
// that changes a rule adds it again and removes the old one, and it never sees the password.
inline constexpr char kPasswordFromOption[] = "passwordFrom";

// Gives the e-mail rule `row`, readied by PrepareEventAction, the sealed password of the kept
// rule `cookie` among `rules`, or says why not: the row names a password of its own, there is no
// such rule, or the two differ in kind, mail server (name and port) or login name (the password
// goes only where it went before). A kept rule without a password gives none.
std::optional<std::string> TakePasswordOf(const std::vector<std::vector<std::string>>& rules,
                                          const std::string& cookie, std::vector<std::string>& row);

// The value the rules' list shows for the setting `name` of a rule: a password as stars.
std::string ListedActionSetting(const CommandServices& services, const std::string& name,
                                const std::string& value);

// The clear passwords of the kept rules, for the log's cut list at start.
std::vector<std::string> EventActionSecrets(const CommandServices& services);

// Carries out the actions that take an event of `code` and `severity`: a text file or journal
// appends `line` (after a journal's tag) and a line break to its file, a Windows path through
// the volume table (a file that cannot be written, or a path that would leave its volume, loses
// only that line); an e-mail rule hands its mail to the delivery's queue; a system-log rule
// sends its record. Nothing here waits for a mail server or a log reader. Any thread.
void RunEventActions(CommandServices& services, uint32_t code, uint32_t severity,
                     const std::string& line);

}  // namespace storage_service::control
