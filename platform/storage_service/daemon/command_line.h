// The daemon's command line:
//   lumivane-storage-service --data DIR [--listen ADDR] [--control-port N] [--service-port N]
//                            [--iscsi-port N] [--demo-image MIB] [--plugin FILE]...
//                            [--max-connections N] [--max-connections-per-peer N]
//                            [--login-time-limit SECONDS] [--discovery-port N]
//                            [--scsi-send-timeout SECONDS] [--initiator-retry-limit MS]
// Port 0 asks for an ephemeral port; the LAN discovery responder runs only with --discovery-port; each --plugin loads one more device plug-in (an absolute
// path). The connection and login options bound each listener (control and service
// ports together, and iSCSI) instead of its defaults. --scsi-send-timeout is the time-out the
// plug-ins give the SCSI commands they send (15 s), --initiator-retry-limit the longest pause
// of the node's initiator service between two logins of a lost session (30,000 ms). Pure
// function.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/storage_service/node/storage_node.h"

namespace storage_service {

inline constexpr char kUsage[] =
    "usage: lumivane-storage-service --data DIR [--listen ADDR] [--control-port N] "
    "[--service-port N] [--iscsi-port N] [--demo-image MIB] [--plugin FILE]... [--max-connections N] "
    "[--max-connections-per-peer N] [--login-time-limit SECONDS] [--discovery-port N] "
    "[--scsi-send-timeout SECONDS] [--initiator-retry-limit MS]";

// The settings, or nullopt with `error` naming the option and the value that are wrong.
std::optional<NodeSettings> ParseCommandLine(const std::vector<std::string>& arguments,
                                             std::string* error);

}  // namespace storage_service
