#pragma once

#include "platform/storage_service/control/command_table.h"
#include "platform/storage_service/control/commands/service_commands.h"

namespace storage_service::control {

// The handler groups of AddServiceCommands, one file each.
void AddTargetCommands(CommandTable& table, CommandServices& services);
void AddDeviceCommands(CommandTable& table, CommandServices& services);
void AddAccessRuleCommands(CommandTable& table, CommandServices& services);
void AddLogCommands(CommandTable& table, CommandServices& services);
void AddServerCommands(CommandTable& table, CommandServices& services);
void AddControlInterfaceCommands(CommandTable& table, CommandServices& services);
void AddListenPointCommands(CommandTable& table, CommandServices& services);
// The network-boot (DHCP) configuration, kept in the data folder.
void AddDhcpCommands(CommandTable& table, CommandServices& services);

// The answers of "list -what:..." that the groups give.
// Of the listen points' file: where the iSCSI side listens, as "address:port" lists.
ControlReply ListListenPorts(CommandServices& services);
ControlReply ListNoListenPorts(CommandServices& services);
ControlReply ListActivePorts(CommandServices& services);
ControlReply ListDefaultListenPort(CommandServices& services);
// Of the NUMA nodes' file.
ControlReply ListNumaNodes(CommandServices& services);
ControlReply ListTargets(CommandServices& services);
ControlReply ListDevices(CommandServices& services);
ControlReply ListPermissions(CommandServices& services);
ControlReply ListAccessRules(CommandServices& services);
ControlReply ListEventActions(CommandServices& services);
ControlReply ListServerInformation(CommandServices& services);
// Of the node lists' file: the interfaces the node serves iSCSI on (with the mask: a record of
// address, port, mask and MAC each; without: their addresses as one "Value" list), its plug-ins
// ("symlink" each) and its image folders as storage pools.
ControlReply ListInterfaces(CommandServices& services, bool withMask);
ControlReply ListPlugins(CommandServices& services);
ControlReply ListStoragePools(CommandServices& services);
// Of the statistic commands' file.
ControlReply TargetStatistic(CommandServices& services, const CommandLine& line);
ControlReply PerformanceCounters(CommandServices& services, const CommandLine& line);
// Of the performance commands' file: "queryperfdata".
ControlReply QueryPerformanceData(CommandServices& services, const CommandLine& line);

}  // namespace storage_service::control
