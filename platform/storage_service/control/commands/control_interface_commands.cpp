// "srvctrl -get:<setting>": the control interface's own login, authentication, CHAP names and
// secrets, address and port, each as a Name and its Value. The table answers only a logged-in
// client, and the connection logs the command by its name alone, so the password and secrets
// it returns reach no log. Changing them through the protocol is a feature this service does
// not have.
#include <string>
#include <string_view>

#include "platform/storage_service/control/command_table.h"
#include "platform/storage_service/control/commands/handler_support.h"
#include "platform/storage_service/control/commands/handlers.h"
#include "platform/storage_service/control/control_accounts.h"

namespace storage_service::control {
namespace {

// The plain login is always accepted beside CHAP, so the mode the console shows is the plain one.
constexpr char kAuthMode[] = "simple";

ControlReply Setting(std::string_view name, std::string value) {
  return ControlReply::Ok().Field("Name", std::string(name)).Field("Value", std::move(value));
}

ControlReply ListenSetting(const CommandServices& services, bool port) {
  if (!services.listening) {
    return ErrorReply(kStatusFailed, "the control interface's address is not known");
  }
  const ListenPoints points = services.listening();
  if (port) return Setting("CtlPort", std::to_string(points.controlPort));
  return Setting("CtlInterface", points.controlAddress);
}

ControlReply ControlInterfaceSetting(const CommandServices& services, ControlSession& session,
                                     const CommandLine& line) {
  const std::optional<std::string> get = line.Option("get");
  if (!get) return NotSupported("Changing the control interface's settings through the protocol");
  const ControlCredentials credentials = session.accounts.Get();
  if (*get == "Login") return Setting("Login", credentials.login);
  if (*get == "Password") return Setting("Password", credentials.password);
  if (*get == "AuthMode") return Setting("CtlAuthMode", kAuthMode);
  if (*get == "CHAPServerName") return Setting("CtlAuthServerName", credentials.chapServerName);
  if (*get == "CHAPServerSecret") return Setting("CtlAuthServerSecret", credentials.chapServerSecret);
  if (*get == "CHAPClientName") return Setting("CtlAuthClientName", credentials.chapClientName);
  if (*get == "CHAPClientSecret") return Setting("CtlAuthClientSecret", credentials.chapClientSecret);
  if (*get == "Interface") return ListenSetting(services, false);
  if (*get == "InterfacePort") return ListenSetting(services, true);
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
