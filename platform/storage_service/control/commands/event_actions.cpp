#include "platform/storage_service/control/commands/event_actions.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/os/file.h"
#include "platform/os/host.h"
#include "platform/os/starred_secret.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/config/service_config.h"
#include "platform/storage_service/control/commands/control_store.h"
#include "platform/storage_service/control/commands/event_mail.h"
#include "platform/storage_service/control/commands/mail_delivery.h"
#include "platform/storage_service/control/commands/service_commands.h"
#include "platform/storage_service/control/commands/system_log_sender.h"
#include "platform/storage_service/plugin_api/log_writer.h"
#include "platform/storage_service/plugin_api/pair_codec.h"
#include "platform/storage_service/plugin_host/service_log.h"

namespace storage_service::control {
namespace {

// Bit s of the severity mask takes severity s; bit g of the code mask takes the codes g * 256
// to g * 256 + 255.
bool Takes(const std::vector<std::string>& row, uint32_t code, uint32_t severity) {
  const auto mask = [&row](int column) {
    return static_cast<uint32_t>(std::strtoul(row[column].c_str(), nullptr, 10));
  };
  const uint32_t group = code >> 8;
  return severity < 32 && group < 32 && (mask(kActionSeverity) & (1u << severity)) != 0 &&
         (mask(kActionCodes) & (1u << group)) != 0;
}

// The kinds of action the service carries out; their type names, as the console's, in any case.
enum class ActionKind { kTextFile, kJournal, kMail, kSystemLog, kOther };

ActionKind KindOf(const std::string& type) {
  if (ssc::EqualsNoCase(type, "textfile")) return ActionKind::kTextFile;
  if (ssc::EqualsNoCase(type, kJournalType)) return ActionKind::kJournal;
  if (ssc::EqualsNoCase(type, "smtp")) return ActionKind::kMail;
  if (ssc::EqualsNoCase(type, "eventlog")) return ActionKind::kSystemLog;
  return ActionKind::kOther;
}

// Where the value of the setting `name` stands in `row`, its name in any case (as the console
// compares them): a password sent under another spelling is still sealed and never listed.
std::optional<std::size_t> SettingValueAt(const std::vector<std::string>& row, std::string_view name) {
  for (std::size_t i = kActionSettings; i + 1 < row.size(); i += 2) {
    if (ssc::EqualsNoCase(row[i], name)) return i + 1;
  }
  return std::nullopt;
}

std::string ActionSetting(const std::vector<std::string>& row, std::string_view name) {
  const auto at = SettingValueAt(row, name);
  return at ? row[*at] : std::string();
}

// The subject of an e-mail rule that names none, the console's default.
constexpr char kDefaultSubject[] = "Event notification";

// The mail of an e-mail rule `row` but its password, or why the rule could never send one.
std::optional<std::string> MailOf(const std::vector<std::string>& row, EventMail* mail) {
  mail->cookie = row[kActionCookie];
  mail->host = ActionSetting(row, "smtpHost");
  if (mail->host.empty()) return "the e-mail rule names no mail server (smtpHost)";
  const bool blank_or_control = std::any_of(mail->host.begin(), mail->host.end(), [](char c) {
    return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '<' || c == '>';
  });
  if (mail->host.size() > 253 || blank_or_control) {
    return "the mail server's name '" + mail->host.substr(0, 64) + "' is no host name or address";
  }
  const std::string port = ActionSetting(row, "smtpPort");
  if (!port.empty()) {
    char* end = nullptr;
    const unsigned long number = std::strtoul(port.c_str(), &end, 10);
    if (*end != '\0' || port.find_first_not_of("0123456789") != std::string::npos || number < 1 || number > 65535) {
      return "the mail server's port '" + port.substr(0, 16) + "' is not from 1 to 65535";
    }
    mail->port = static_cast<unsigned>(number);
  }
  mail->recipients = SplitAddresses(ActionSetting(row, "recepient"));
  if (mail->recipients.empty()) return "the e-mail rule names no recipient (recepient)";
  for (const std::string& recipient : mail->recipients) {
    if (const auto refusal = AddressRefusal(recipient)) return "the recipient is refused: " + *refusal;
  }
  mail->sender = ActionSetting(row, "mailFrom");
  while (!mail->sender.empty() && mail->sender.back() == ' ') mail->sender.pop_back();
  while (!mail->sender.empty() && mail->sender.front() == ' ') mail->sender.erase(0, 1);
  if (!mail->sender.empty()) {
    if (const auto refusal = AddressRefusal(mail->sender)) return "the sender (mailFrom) is refused: " + *refusal;
  }
  mail->subject = ActionSetting(row, "subj");
  if (mail->subject.empty()) mail->subject = kDefaultSubject;
  if (const auto refusal = HeaderTextRefusal(mail->subject)) return "the subject (subj) holds " + *refusal;
  mail->login = ActionSetting(row, kMailLoginSetting);
  if (const auto refusal = HeaderTextRefusal(mail->login)) return "the login name (smtpLogin) holds " + *refusal;
  return std::nullopt;
}

// The sender of a rule that names none: the service at its host, when that makes an address.
std::string DefaultSender() {
  const std::string address = "lumivane-storage-service@" + os::HostName();
  return AddressRefusal(address) ? "lumivane-storage-service@localhost" : address;
}

void SendMail(CommandServices& services, const std::vector<std::string>& row, const std::string& line) {
  if (services.mail == nullptr) return;
  EventMail mail;
  if (const auto refusal = MailOf(row, &mail)) {
    // A rule kept before its settings were checked: it sends nothing, and says why.
    if (services.log != nullptr) {
      services.log->Write(ssc::kLogAlways, "the e-mail of event rule %s is not sent: %s", row[kActionCookie].c_str(),
                          refusal->c_str());
    }
    return;
  }
  if (!mail.login.empty()) {
    const auto password = services.config.RevealSecret(ActionSetting(row, kMailPasswordSetting));
    if (!password) {
      if (services.log != nullptr) {
        services.log->Write(ssc::kLogAlways,
                            "the e-mail of event rule %s is not sent: its password does not open under the service's key",
                            row[kActionCookie].c_str());
      }
      return;
    }
    mail.password = *password;
  }
  if (mail.sender.empty()) mail.sender = DefaultSender();
  mail.body = "The storage service on " + os::HostName() + " reported an event:\r\n\r\n" + line + "\r\n";
  services.mail->Post(std::move(mail));
}

// The Windows path of a file the image browser named through a folder's alias ("Event
// Logs\a.log"); any other path as it is.
std::string WindowsPathOf(const CommandServices& services, const std::string& path) {
  for (const auto& [alias, folder] : services.folderAliases) {
    if (path.size() > alias.size() && path[alias.size()] == '\\' &&
        ssc::EqualsNoCase(std::string_view(path).substr(0, alias.size()), alias)) {
      return folder + path.substr(alias.size());
    }
  }
  return path;
}

// The setting that names the file of an action of `kind`, or nothing for a kind that writes none.
const char* FileSettingOf(ActionKind kind) {
  if (kind == ActionKind::kTextFile) return "filename";
  if (kind == ActionKind::kJournal) return "journalfile";
  return nullptr;
}

// The host path of a rule's file `name`, or why no event line could ever reach it.
os::HostPath RuleFile(const CommandServices& services, const std::string& name) {
  os::HostPath path = os::ToHostPath(WindowsPathOf(services, name));
  if (!path) return path;
  if (!os::FolderStaysInVolume(path.path)) {
    return {"", os::kErrorBadPathname, "the folder of '" + name + "' leads out of its volume"};
  }
  os::FileInfo info;
  if (os::QueryFileInfo(path.path, &info) == os::kErrorSuccess && info.directory) {
    return {"", os::kErrorAccessDenied, "'" + name + "' is a folder"};
  }
  return path;
}

// Events of several clients come at once: their lines go one at a time, each at the end the file
// had, so none writes over another and a line the disk had no room for is cut off whole.
std::mutex g_event_line_appends;

void AppendLine(const CommandServices& services, const std::string& name, const std::string& line) {
  const os::HostPath path = RuleFile(services, name);
  if (!path) return;
  const std::lock_guard<std::mutex> hold(g_event_line_appends);
  os::File file;
  // The folder stays in the volume; a link in the file's own place could still lead out of it.
  if (file.Open(path.path, os::kAccessWrite, os::kShareReadWrite, os::FileDisposition::kOpenAlways,
                os::kFileNoLink) != os::kErrorSuccess) {
    return;
  }
  std::uint64_t size = 0;
  if (file.Size(&size) != os::kErrorSuccess) return;
  const std::string text = line + "\r\n";
  if (file.WriteAt(size, text.data(), text.size()) != os::kErrorSuccess) file.SetEnd(size);
}

}  // namespace

std::optional<std::string> PrepareEventAction(CommandServices& services, std::vector<std::string>& row) {
  if (row.size() < kActionSettings) return "the action is not whole";
  const ActionKind kind = KindOf(row[kActionType]);
  if (const char* setting = FileSettingOf(kind)) {
    const os::HostPath path = RuleFile(services, ActionSetting(row, setting));
    if (!path) return "the event action's file is refused: " + path.reason;
  }
  if (kind == ActionKind::kMail) {
    EventMail mail;
    if (const auto refusal = MailOf(row, &mail)) return *refusal;
  }
  // A password is kept sealed whatever the kind: a client may name one for any rule.
  if (const auto at = SettingValueAt(row, kMailPasswordSetting); at && !row[*at].empty()) {
    const std::string clear = row[*at];
    row[*at] = services.config.SealSecret(clear);
    if (row[*at].empty()) return "the password cannot be sealed";
    if (services.log != nullptr) services.log->AddSecret(clear);
  }
  return std::nullopt;
}

std::optional<std::string> TakePasswordOf(const std::vector<std::vector<std::string>>& rules,
                                          const std::string& cookie, std::vector<std::string>& row) {
  if (!ActionSetting(row, kMailPasswordSetting).empty()) {
    return "the rule names a password (smtpPassword) and a rule to take one from (passwordFrom)";
  }
  const auto kept = std::find_if(rules.begin(), rules.end(), [&](const auto& rule) {
    return rule.size() >= kActionSettings && rule[kActionCookie] == cookie;
  });
  if (kept == rules.end()) return "no event action '" + cookie + "' to take the password from";
  // The mail server is its name and port (the default one when the rule names none).
  const auto port = [](const std::vector<std::string>& rule) {
    const std::string named = ActionSetting(rule, "smtpPort");
    return named.empty() ? std::string("25") : named;
  };
  const auto sameMailLogin = [&](const std::vector<std::string>& rule) {
    return KindOf(rule[kActionType]) == ActionKind::kMail &&
           ssc::EqualsNoCase(ActionSetting(rule, "smtpHost"), ActionSetting(row, "smtpHost")) &&
           port(rule) == port(row) && ActionSetting(rule, kMailLoginSetting) == ActionSetting(row, kMailLoginSetting);
  };
  if (!sameMailLogin(*kept) || !sameMailLogin(row)) {
    return "the password of event action '" + cookie + "' goes only to its own mail server and login";
  }
  const std::string sealed = ActionSetting(*kept, kMailPasswordSetting);
  if (sealed.empty()) return std::nullopt;
  if (const auto at = SettingValueAt(row, kMailPasswordSetting)) {
    row[*at] = sealed;
  } else {
    row.push_back(kMailPasswordSetting);
    row.push_back(sealed);
  }
  return std::nullopt;
}

std::string ListedActionSetting(const CommandServices& services, const std::string& name, const std::string& value) {
  if (!ssc::EqualsNoCase(name, kMailPasswordSetting)) return value;
  return os::StarredSecret(services.config.RevealSecret(value).value_or(value));
}

std::vector<std::string> EventActionSecrets(const CommandServices& services) {
  std::vector<std::string> secrets;
  for (auto row : services.store.Rows(kEventActionsTable)) {
    if (const auto at = SettingValueAt(row, kMailPasswordSetting)) {
      if (auto clear = services.config.RevealSecret(row[*at]); clear && !clear->empty()) {
        secrets.push_back(std::move(*clear));
      }
    }
  }
  return secrets;
}

void RunEventActions(CommandServices& services, uint32_t code, uint32_t severity,
                     const std::string& line) {
  for (auto row : services.store.Rows(kEventActionsTable)) {
    if (row.size() < kActionSettings) continue;
    if (!Takes(row, code, severity)) continue;
    const ActionKind kind = KindOf(row[kActionType]);
    if (kind == ActionKind::kMail) {
      SendMail(services, row, line);
      continue;
    }
    if (kind == ActionKind::kSystemLog) {
      if (services.systemLog != nullptr) services.systemLog->Send(severity, line);
      continue;
    }
    const char* setting = FileSettingOf(kind);
    const std::string file = setting != nullptr ? ActionSetting(row, setting) : std::string();
    if (file.empty()) continue;
    AppendLine(services, file, kind == ActionKind::kJournal ? ActionSetting(row, "tag") + ": " + line : line);
  }
}

}  // namespace storage_service::control
