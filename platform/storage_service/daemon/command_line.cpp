/*
 * Binds each command-line option to a field of the caller's NodeSettings, together with its check
 * or range and its help text. Nothing is parsed here: the fields change when the returned reader's
 * Read runs, so an option left out leaves its field as it was. The texts given to Default are for
 * people, as "none" or "256, iSCSI 512" is no number to store. The working defaults are the values
 * already in the settings, and a change to those needs the text here changed with it.
 */
#include "platform/storage_service/daemon/command_line.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace storage_service {
namespace {

// An empty path is refused too: path[0] of an empty std::string is the null character, which is
// not '/'.
bool IsAbsolute(const std::string& path) { return path[0] == '/'; }

// 2^30 MiB is 2^50 bytes, so the size in bytes still fits a 64-bit integer.
constexpr uint64_t kMaxDemoImageMib = uint64_t(1) << 30;
// One ceiling serves counts, seconds and milliseconds alike: 1000000 is about 11.6 days in seconds
// but under 17 minutes in milliseconds.
constexpr uint32_t kMaxBound = 1000000;

}  // namespace

os::OptionReader DaemonOptions(NodeSettings* settings) {
  // The reference names the caller's object, not the local pointer, so the lambda below that
  // captures it stays valid after this function returns.
  NodeSettings& s = *settings;
  os::OptionReader reader("lumivane-storage-service");
  // The one option that must be given; main builds the crash log's path from it, and an absolute
  // folder keeps that path independent of the working directory.
  reader.Option("--data", os::TextValue(&s.data_folder, "DIR", "an absolute folder", IsAbsolute),
                "the node's data folder: configuration, volumes, logs")
      .Required();
  reader.Option("--listen", os::Ipv4Value(&s.listen_address), "the IPv4 address every listener binds to");
  reader.Option("--control-port", os::PortValue(&s.control_port, os::PortZero::kEphemeral),
                "the control protocol's TCP port, 0 for an ephemeral one");
  reader.Option("--service-port", os::PortValue(&s.service_port, os::PortZero::kEphemeral),
                "the service channel's TCP port, 0 for an ephemeral one");
  reader.Option("--iscsi-port", os::PortValue(&s.iscsi_port, os::PortZero::kEphemeral),
                "the iSCSI port, 0 for an ephemeral one");
  reader.Option("--demo-image", os::MebibyteValue(&s.demo_image_mib, kMaxDemoImageMib),
                "serve an image-file device of this size on a target at LUN 0")
      .Default("none");
  reader.Option("--plugin", os::TextListValue(&s.extra_plugins, "FILE", "an absolute file", IsAbsolute),
                "one more device plug-in to load");
  // The lower bound of 1 refuses 0, so 0 cannot stand for "no limit".
  reader.Option("--max-connections", os::NumberValue<uint32_t>(&s.max_connections, 1, kMaxBound),
                "connections each listener serves at once")
      .Default("256, iSCSI 512");
  reader.Option("--max-connections-per-peer", os::NumberValue<uint32_t>(&s.max_connections_per_peer, 1, kMaxBound),
                "connections each listener serves at once from one peer address")
      .Default("32, iSCSI 128");
  reader.Option("--max-pending-connections",
                os::NumberValue<uint32_t>(&s.max_pending_connections, 1, kMaxBound),
                "connections each listener holds at once before their login")
      .Default("64, iSCSI 256");
  reader.Option("--max-pending-connections-per-peer",
                os::NumberValue<uint32_t>(&s.max_pending_connections_per_peer, 1, kMaxBound),
                "connections each listener holds at once before their login from one peer address")
      .Default("16, iSCSI 64");
  // The setting takes a duration, so a lambda converts the number: 15 becomes
  // std::chrono::seconds(15).
  reader.Option("--login-time-limit",
                os::NumberValue(1, kMaxBound, "SECONDS",
                                [&s](uint64_t seconds) { s.login_time_limit = std::chrono::seconds(seconds); }),
                "the time from a connection's accept to its completed login")
      .Default("15");
  reader.Option("--discovery-port", os::PortValue(&s.discovery_port, os::PortZero::kEphemeral),
                "answer the LAN discovery on this UDP port, 0 for an ephemeral one")
      .Default("off");
  reader.Option("--scsi-send-timeout",
                os::NumberValue<uint32_t>(&s.scsi_command_send_timeout_seconds, 1, kMaxBound, "SECONDS"),
                "the time-out the plug-ins give the SCSI commands they send");
  // Milliseconds, unlike the login time limit: 30000 is 30 s, and the ceiling is 1000 s.
  reader.Option("--initiator-retry-limit",
                os::NumberValue<uint32_t>(&s.initiator_retry_limit_ms, 1, kMaxBound, "MS"),
                "the initiator's longest pause between two logins of a lost session")
      .Default("30000");
  reader.Option("--mail-timeout", os::NumberValue<uint32_t>(&s.mail_timeout_ms, 1, kMaxBound, "MS"),
                "how long a mail server of an event rule may take to connect, finish the TLS handshake, answer or take a send");
  reader.Option("--mail-queue", os::NumberValue<uint32_t>(&s.mail_queue_limit, 1, kMaxBound),
                "the event rules' e-mails that may wait to be sent at once");
  reader.Option("--mail-ca-file", os::TextValue(&s.mail_ca_file, "FILE", "an absolute file", IsAbsolute),
                "the PEM certificates that vouch for the mail servers' TLS certificates")
      .Default("the system's store");
  reader.Flag("--mail-allow-plain", &s.mail_plain_allowed,
              "let e-mails go without TLS when the mail server offers none or its TLS fails: a rule's "
              "login then sends its password in clear");
  reader.Option("--system-log", os::TextValue(&s.system_log_socket, "SOCKET", "an absolute path", IsAbsolute),
                "the system log's datagram socket the event rules' records go to");
  return reader;
}

}  // namespace storage_service
