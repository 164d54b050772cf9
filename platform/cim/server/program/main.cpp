// lumivane-cim-server: the CIM server stand-in. Loads one provider module and answers CIM-XML
// clients over HTTP and HTTPS.
//
//   lumivane-cim-server --home DIR --module PATH [--listen ADDR] [--http-port N] [--https-port N]
//   lumivane-cim-server --home DIR --add-user NAME        (the password is read from stdin)
//
// DIR holds cimserver_planned.conf (ports, TLS certificate and key, authentication),
// cimserver_namespaces.conf (which classes each namespace serves) and cimserver_users; the
// module finds it in the environment variable PEGASUS_HOME, which the server sets to DIR. Port
// options override the planned configuration; 0 asks for an ephemeral port. When it listens
// it prints "ready http=N https=N" (0 for a port it does not serve). SIGTERM or SIGINT stop
// it: idle connections end at once, running requests within the shutdown grace, then the
// providers are unloaded (or, when a request outlasts the grace, the server exits with 1).

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "platform/cim/http/tls.h"
#include "platform/cim/server/cim_operations.h"
#include "platform/cim/server/cim_service.h"
#include "platform/cim/server/http_server.h"
#include "platform/cim/server/indication_subscriptions.h"
#include "platform/cim/server/module_host.h"
#include "platform/cim/server/namespace_table.h"
#include "platform/cim/server/planned_config.h"
#include "platform/cim/server/user_store.h"
#include "platform/os/host.h"
#include "platform/os/option_reader.h"
#include "platform/os/stop_signals.h"

namespace {

struct Options {
  std::string home, module, listen = "127.0.0.1", add_user;
  std::optional<uint16_t> http_port, https_port;  // none: as the planned configuration says
};

int fail(const std::string& message) {
  std::fprintf(stderr, "lumivane-cim-server: %s\n", message.c_str());
  return 1;
}

os::OptionReader command_line(Options* o) {
  os::OptionReader reader("lumivane-cim-server");
  reader.Synopsis({"lumivane-cim-server --home DIR --module PATH [--listen ADDR] [--http-port N] [--https-port N]",
                   "lumivane-cim-server --home DIR --add-user NAME"});
  reader.Option("--home", os::TextValue(&o->home, "DIR"), "the server's home: its configuration and users").Required();
  reader.Option("--module", os::TextValue(&o->module, "PATH"),
                "the provider module it loads, required but with --add-user");
  reader.Option("--listen", os::TextValue(&o->listen, "ADDR"), "the address it listens on");
  reader.Option("--http-port", os::PortValue(&o->http_port, os::PortZero::kEphemeral),
                "the HTTP port, 0 for an ephemeral one")
      .Default("the planned configuration's");
  reader.Option("--https-port", os::PortValue(&o->https_port, os::PortZero::kEphemeral),
                "the HTTPS port, 0 for an ephemeral one")
      .Default("the planned configuration's");
  reader.Option("--add-user", os::TextValue(&o->add_user, "NAME"),
                "add this user, with the password read from standard input, and exit");
  return reader;
}

std::string under_home(const std::string& home, const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  return home + "/" + path;
}

int add_user(const Options& o) {
  std::string password;
  if (!std::getline(std::cin, password)) return fail("no password on standard input");
  if (!password.empty() && password.back() == '\r') password.pop_back();
  std::string error;
  cimserver::User_Store users(o.home + "/" + cimserver::kUsersFile);
  if (!users.add(o.add_user, password, &error)) return fail(error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  os::OptionReader reader = command_line(&o);
  if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;
  if (!o.add_user.empty()) return add_user(o);
  if (o.module.empty()) return reader.Refuse("option --module is required");
  std::string error;

  cimserver::Planned_Config config;
  if (!cimserver::read_planned_config(o.home + "/" + cimserver::kPlannedConfigFile, &config, &error)) return fail(error);
  cimserver::Namespace_Table namespaces;
  if (!namespaces.load(o.home + "/" + cimserver::kNamespaceTableFile, &error)) return fail(error);

  // Every thread made from here on inherits the mask; the main thread takes the signals.
  const os::StopSignals stop_signals;
  signal(SIGPIPE, SIG_IGN);

  // The server's home, as the module's configuration and log expect to find it.
  std::error_code ignored;
  const std::filesystem::path home = std::filesystem::absolute(o.home, ignored);
  setenv("PEGASUS_HOME", home.empty() ? o.home.c_str() : home.c_str(), 1);
  cimserver::Module_Host module;
  if (!module.load(o.module, &error)) return fail(error);

  std::unique_ptr<cimhttp::Tls_Context> tls;
  std::string certificate = under_home(o.home, config.certificate_path);
  std::string key = under_home(o.home, config.key_path);
  if (config.enable_https && !certificate.empty() && !key.empty()) {
    tls = std::make_unique<cimhttp::Tls_Context>();
    if (!tls->load(certificate, key, &error)) return fail(error);
  }
  if (config.enable_https && !tls) {
    std::fprintf(stderr, "lumivane-cim-server: HTTPS is not served: the planned configuration names no "
                         "certificate and key (sslCertificateFilePath, sslKeyFilePath)\n");
  }
  if (!config.enable_http && !tls) return fail("neither HTTP nor HTTPS is enabled in the planned configuration");
  int http_port = config.enable_http ? o.http_port.value_or(config.http_port) : -1;
  int https_port = o.https_port.value_or(config.https_port);

  std::string host = os::HostName();
  if (host.empty()) host = "localhost";
  cimserver::User_Store users(o.home + "/" + cimserver::kUsersFile);
  cimserver::Indication_Subscriptions::Settings subscription_settings;
  subscription_settings.networks = config.indication_destination_networks;
  subscription_settings.max_each = static_cast<size_t>(config.max_indication_subscriptions);
  subscription_settings.delivery.queue_length = static_cast<size_t>(config.indication_queue_length);
  subscription_settings.delivery.retry_attempts = config.indication_retry_attempts;
  subscription_settings.delivery.retry_interval_ms = static_cast<uint32_t>(config.indication_retry_interval_ms);
  subscription_settings.delivery.timeout_ms = static_cast<uint32_t>(config.indication_delivery_timeout_ms);
  subscription_settings.delivery.trust_file = under_home(o.home, config.indication_trust_file);
  cimserver::Indication_Subscriptions subscriptions(module.catalogue(), namespaces, host, subscription_settings,
                                                     [](const std::string& line) {
                                                       std::fprintf(stderr, "lumivane-cim-server: %s\n", line.c_str());
                                                       std::fflush(stderr);
                                                     });
  cimserver::Cim_Operations operations(module.catalogue(), namespaces, host, &subscriptions);
  cimserver::Cim_Service service(operations, users, config.enable_authentication);
  cimhttp::Http_Limits limits;
  limits.request_read_time = std::chrono::seconds(config.request_read_seconds);
  cimserver::Connection_Limits connection_limits;
  connection_limits.max_connections = static_cast<size_t>(config.max_connections);
  connection_limits.reserved_for_authenticated = connection_limits.max_connections / 4;
  connection_limits.idle_time = std::chrono::seconds(config.idle_connection_seconds);
  connection_limits.shutdown_grace = std::chrono::seconds(config.shutdown_grace_seconds);
  connection_limits.failed_login_delay = std::chrono::milliseconds(config.failed_login_delay_ms);
  connection_limits.failed_login_delay_limit = std::chrono::milliseconds(config.failed_login_delay_limit_ms);
  cimserver::Http_Server server(service, limits, connection_limits);
  if (!server.start(o.listen, http_port, https_port, tls.get(), &error)) return fail(error);

  std::printf("ready http=%d https=%d\n", http_port >= 0 ? server.http_port() : 0, tls ? server.https_port() : 0);
  std::fflush(stdout);

  std::fprintf(stderr, "lumivane-cim-server: %s\n", os::StoppingLine(stop_signals.Wait()).c_str());
  std::fflush(stderr);
  if (!server.stop()) {
    // A provider still runs a request: unloading it would pull its code from under it.
    std::fprintf(stderr, "lumivane-cim-server: requests still running after the shutdown grace of %d s "
                         "were cut; stopping without unloading the providers\n",
                 config.shutdown_grace_seconds);
    std::fflush(stderr);
    std::_Exit(1);
  }
  // The providers let go of their subscriptions before they are unloaded.
  subscriptions.stop();
  module.unload();
  return 0;
}
