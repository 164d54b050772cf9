// "srvctrl -get:<setting>" and "srvctrl -set:<setting> -value:"<text>"": the control
// interface's own login, authentication mode, CHAP names and secrets, address and port, each
// read as a Name and its Value. The table answers only a logged-in client, and the connection
// logs the command by its name alone, so the password and secrets reach no log. A change is
// saved at once (the secrets sealed, as every account is) and a login takes it from the next
// one on; the address and port from the service's next start. A value that would leave no way
// to log in (an empty login or password, a login name that is not one word, a login text too
// long to be sent before a login, a CHAP secret of fewer than 12 characters, an unknown mode)
// is refused and changes nothing.
//
// The CHAP settings are named from the console's side of a login: its "server" name and secret
// are the pair it presents when it logs in with CHAP, which the service checks as a client's;
// its "client" name and secret are the pair the service proves itself with in mutual CHAP, the
// service's own. So a server without its own pair reads back as one-way CHAP.
#include <optional>
#include <string>
#include <string_view>

#include "platform/storage_service/control/command_table.h"
#include "platform/storage_service/control/commands/handler_support.h"
#include "platform/storage_service/control/commands/handlers.h"
#include "platform/storage_service/control/control_accounts.h"
#include "platform/storage_service/control/control_connection.h"
#include "platform/os/net.h"

namespace storage_service::control {
namespace {

constexpr char kSimple[] = "simple";
constexpr char kChap[] = "chap";
constexpr std::size_t kMinimumChapSecret = 12;
// A name and a password together, or a CHAP check with its name, stay well within what the
// service reads of a connection before its login.
constexpr std::size_t kMaxLoginText = ControlConnection::kMaxPreLoginBytes / 4;

ControlReply Setting(std::string_view name, std::string value) {
  return ControlReply::Ok().Field("Name", std::string(name)).Field("Value", std::move(value));
}

ControlReply ListenSetting(const CommandServices& services, const ControlCredentials& stored, bool port) {
  // A change waiting for the next start is what the interface will be.
  if (port && !stored.controlPort.empty()) return Setting("CtlPort", stored.controlPort);
  if (!port && !stored.controlInterface.empty()) return Setting("CtlInterface", stored.controlInterface);
  if (!services.listening) {
    return ErrorReply(kStatusFailed, "the control interface's address is not known");
  }
  const ListenPoints points = services.listening();
  if (port) return Setting("CtlPort", std::to_string(points.controlPort));
  return Setting("CtlInterface", points.controlAddress);
}

ControlReply Refused(const std::string& why) { return ErrorReply(kStatusParameterError, why); }

struct ChapSetting {
  const char* setting;    // as -get: and -set: name it
  const char* replyName;  // the Name of the -get: reply
  std::string ControlCredentials::*field;
  const char* what;  // in a refusal
  bool secret;
  // A name a client sends before its login completes.
  bool sentBeforeLogin;
};

constexpr ChapSetting kChapSettings[] = {
    {"CHAPServerName", "CtlAuthServerName", &ControlCredentials::chapClientName, "CHAP login name", false, true},
    {"CHAPServerSecret", "CtlAuthServerSecret", &ControlCredentials::chapClientSecret, "CHAP login secret", true,
     false},
    {"CHAPClientName", "CtlAuthClientName", &ControlCredentials::chapServerName, "service's mutual CHAP name", false,
     false},
    {"CHAPClientSecret", "CtlAuthClientSecret", &ControlCredentials::chapServerSecret, "service's mutual CHAP secret",
     true, false},
};

const ChapSetting* FindChapSetting(std::string_view setting) {
  for (const ChapSetting& chap : kChapSettings) {
    if (setting == chap.setting) return &chap;
  }
  return nullptr;
}

// Checks `value` for `setting` and writes it into `credentials`; an error reply when refused.
std::optional<ControlReply> ApplySetting(const std::string& setting, const std::string& value,
                                         ControlCredentials& credentials) {
  auto secret = [&](std::string& field, const char* what) -> std::optional<ControlReply> {
    if (value.size() < kMinimumChapSecret) {
      return Refused(std::string("the ") + what + " needs at least 12 characters");
    }
    field = value;
    return std::nullopt;
  };
  auto name = [&](std::string& field, const char* what) -> std::optional<ControlReply> {
    if (value.empty()) return Refused(std::string("the ") + what + " cannot be empty");
    field = value;
    return std::nullopt;
  };
  // What a client sends before its login completes (the plain login's name and password, the
  // CHAP check's name) must fit the few bytes a connection may send then: a longer one would
  // end every later login's connection.
  auto loginText = [&](std::string& field, const char* what) -> std::optional<ControlReply> {
    if (value.size() > kMaxLoginText) {
      return Refused(std::string("the ") + what + " may be at most " + std::to_string(kMaxLoginText) + " bytes long");
    }
    return name(field, what);
  };
  if (setting == "Login") {
    // The plain login reads its name as one word: a name with a blank or a TAB, or one read as
    // an option, could never log in again.
    if (value.size() <= kMaxLoginText &&
        (value.find_first_of(" \t") != std::string::npos || (!value.empty() && value.front() == '-'))) {
      return Refused("the login name '" + value + "' cannot hold a blank or a TAB or begin with '-'");
    }
    return loginText(credentials.login, "login name");
  }
  if (setting == "Password") return loginText(credentials.password, "password");
  if (const ChapSetting* chap = FindChapSetting(setting)) {
    std::string& field = credentials.*chap->field;
    if (chap->secret) return secret(field, chap->what);
    return chap->sentBeforeLogin ? loginText(field, chap->what) : name(field, chap->what);
  }
  if (setting == "AuthMode") {
    if (value != kSimple && value != kChap) return Refused("the authentication mode '" + value + "' is neither simple nor chap");
    if (value == kChap && (credentials.chapClientName.empty() || credentials.chapClientSecret.empty())) {
      return Refused("CHAP needs the CHAP login name and secret first");
    }
    credentials.authMode = value;
    return std::nullopt;
  }
  if (setting == "Interface") {
    if (!os::ParseIpv4(value)) return Refused("the interface '" + value + "' is not an IPv4 address");
    credentials.controlInterface = value;
    return std::nullopt;
  }
  if (setting == "InterfacePort") {
    if (!ParsePort(value)) return Refused("the port '" + value + "' is not a port number");
    credentials.controlPort = value;
    return std::nullopt;
  }
  return Refused("unknown control interface setting '" + setting + "'");
}

ControlReply ChangeSetting(ControlSession& session, const std::string& setting, const CommandLine& line) {
  const std::optional<std::string> value = line.Option("value");
  if (!value) return Refused("the setting '" + setting + "' needs its -value");
  // Checked and written against the accounts as they are, also when another connection has
  // just changed them.
  std::optional<ControlReply> refused;
  std::string error;
  const bool changed = session.accounts.Change([&](ControlCredentials& credentials) {
    refused = ApplySetting(setting, *value, credentials);
    return !refused;
  }, &error);
  if (refused) return *refused;
  if (!changed) return ErrorReply(kStatusFailed, error);
  return ControlReply::Ok();
}

ControlReply ControlInterfaceSetting(const CommandServices& services, ControlSession& session,
                                     const CommandLine& line) {
  if (const std::optional<std::string> set = line.Option("set")) return ChangeSetting(session, *set, line);
  const std::optional<std::string> get = line.Option("get");
  if (!get) return Refused("srvctrl needs -get or -set");
  const ControlCredentials credentials = session.accounts.Get();
  if (*get == "Login") return Setting("Login", credentials.login);
  if (*get == "Password") return Setting("Password", credentials.password);
  if (*get == "AuthMode") return Setting("CtlAuthMode", credentials.authMode.empty() ? kSimple : credentials.authMode);
  if (const ChapSetting* chap = FindChapSetting(*get)) return Setting(chap->replyName, credentials.*chap->field);
  if (*get == "Interface") return ListenSetting(services, credentials, false);
  if (*get == "InterfacePort") return ListenSetting(services, credentials, true);
  return ErrorReply(kStatusParameterError, "unknown control interface setting '" + *get + "'");
}

}  // namespace

void AddControlInterfaceCommands(CommandTable& table, CommandServices& services) {
  const CommandServices* s = &services;
  table.Add("srvctrl", CommandTable::Access::kLoggedIn,
            [s](ControlSession& session, const CommandLine& line) {
              return ControlInterfaceSetting(*s, session, line);
            });
}

}  // namespace storage_service::control
