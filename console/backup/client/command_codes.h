#pragma once

#include <cstdint>

// The command codes of the backup server protocol. The high nibble of the low 16 bits names a
// group; within a group the codes run upward from the group's base + 1. The numbers are the
// wire's and never change.
inline constexpr uint32_t OSQ_CONNECT_INIT_SERVER = 0x1001;
inline constexpr uint32_t OSQ_CONNECT_SHUTDOWN_SERVER = 0x1002;
inline constexpr uint32_t OSQ_CONNECT_TO_SERVER = 0x1003;
inline constexpr uint32_t OSQ_CONNECT_SET_RETRIEVE_CALLBACK = 0x1004;
inline constexpr uint32_t OSQ_CONNECT_SET_NEW_CLIENT_CALLBACK = 0x1005;
inline constexpr uint32_t OSQ_CONNECT_CHECK_ACTIVE_STATUS = 0x1006;
inline constexpr uint32_t OSQ_CONNECT_GET_REMOTE_ADDRR = 0x1007;
inline constexpr uint32_t OSQ_CONNECT_FINISH = 0x1008;
inline constexpr uint32_t OSQ_CONNECT_SET_DISCONNECT_CALLBACK = 0x1009;

inline constexpr uint32_t OSQ_TEST_PING = 0x2001;
inline constexpr uint32_t OSQ_TEST_ECHO = 0x2002;

inline constexpr uint32_t OSQ_CLIENT_CONNECT_GET_CLIENT_INFO = 0x3001;
inline constexpr uint32_t OSQ_CLIENT_CONNECT_CLIENT_INFO = 0x3002;
inline constexpr uint32_t OSQ_CLIENT_CONNECT_CLIENT_ACCEPTED = 0x3003;

inline constexpr uint32_t OSQ_STATUS_MSG = 0x4001;
inline constexpr uint32_t OSQ_STATUS_EVENT_NOTIFICATION = 0x4002;

inline constexpr uint32_t OSQ_BACKUP_SERVER_GET_CLIENTS = 0x5001;
inline constexpr uint32_t OSQ_BACKUP_SERVER_CLIENTS_LIST = 0x5002;
inline constexpr uint32_t OSQ_BACKUP_SERVER_GET_VERSION = 0x5003;
inline constexpr uint32_t OSQ_BACKUP_SERVER_VERSION = 0x5004;
inline constexpr uint32_t OSQ_BACKUP_SERVER_SET_MAIL_NOTIFICATION_RULE = 0x5005;
inline constexpr uint32_t OSQ_BACKUP_SERVER_GET_MAIL_NOTIFICATION_RULE = 0x5006;
inline constexpr uint32_t OSQ_BACKUP_SERVER_MAIL_NOTIFICATION_RULE = 0x5007;
inline constexpr uint32_t OSQ_BACKUP_SERVER_GET_EVENTS = 0x5008;
inline constexpr uint32_t OSQ_BACKUP_SERVER_EVENTS = 0x5009;
inline constexpr uint32_t OSQ_BACKUP_SERVER_CLEAR_EVENTS = 0x5010;  // not 0x500A

inline constexpr uint32_t OSQ_CONSOLE_SET_LOGIN = 0x6006;
inline constexpr uint32_t OSQ_CONSOLE_CHECK_LOGIN = 0x6007;

inline constexpr uint32_t OSQ_STORAGE_GET_INFO = 0x7001;
inline constexpr uint32_t OSQ_STORAGE_INFO = 0x7002;
inline constexpr uint32_t OSQ_STORAGE_CREATE_POOL = 0x7003;
inline constexpr uint32_t OSQ_STORAGE_SET_POLICY = 0x7004;
inline constexpr uint32_t OSQ_STORAGE_GET_MACHINES = 0x7005;
inline constexpr uint32_t OSQ_STORAGE_MACHINE_INFO = 0x7006;
inline constexpr uint32_t OSQ_STORAGE_GET_BASE_IMAGES = 0x7007;
inline constexpr uint32_t OSQ_STORAGE_BASE_INFO = 0x7008;
inline constexpr uint32_t OSQ_STORAGE_GET_INCREMENTALS = 0x7009;
inline constexpr uint32_t OSQ_STORAGE_INCREMENT_INFO = 0x700A;
inline constexpr uint32_t OSQ_STORAGE_GET_VOLUMES = 0x700B;
inline constexpr uint32_t OSQ_STORAGE_VOLUMES_INFO = 0x700C;
inline constexpr uint32_t OSQ_STORAGE_DELETE_POOL = 0x700D;
inline constexpr uint32_t OSQ_STORAGE_DELETE_OBJECT = 0x700E;
inline constexpr uint32_t OSQ_STORAGE_LOCK_ARCHIVE = 0x700F;
inline constexpr uint32_t OSQ_STORAGE_CLEAR_POOL = 0x7010;
inline constexpr uint32_t OSQ_STORAGE_ATTACH_LV_TARGET = 0x7011;
inline constexpr uint32_t OSQ_STORAGE_ATTACH_LV_TARGET_RESULT = 0x7012;
inline constexpr uint32_t OSQ_STORAGE_GET_ARCHIVES = 0x7013;
inline constexpr uint32_t OSQ_STORAGE_ARCHIVES = 0x7014;

inline constexpr uint32_t OSQ_CLIENT_START_JOB = 0x8001;
inline constexpr uint32_t OSQ_CLIENT_STOP_JOB = 0x8002;
inline constexpr uint32_t OSQ_CLIENT_GET_STAT = 0x8003;
inline constexpr uint32_t OSQ_CLIENT_STAT = 0x8004;
inline constexpr uint32_t OSQ_CLIENT_GET_INFO = 0x8005;
inline constexpr uint32_t OSQ_CLIENT_INFO = 0x8006;
inline constexpr uint32_t OSQ_CLIENT_GET_LOGS = 0x8007;
inline constexpr uint32_t OSQ_CLIENT_LOGS = 0x8008;
inline constexpr uint32_t OSQ_CLIENT_ADD_MAIL_NOTIFICATION_RULE = 0x8009;
inline constexpr uint32_t OSQ_CLIENT_GET_MAIL_NOTIFICATION_RULE_BY_ID = 0x800A;
inline constexpr uint32_t OSQ_CLIENT_MAIL_NOTIFICATION_RULE = 0x800B;
inline constexpr uint32_t OSQ_CLIENT_VM_CONTROL = 0x800C;
inline constexpr uint32_t OSQ_CLIENT_ESXI_CONNECT = 0x800D;
inline constexpr uint32_t OSQ_CLIENT_ESXI_CONNECT_RESULT = 0x800E;
inline constexpr uint32_t OSQ_CLIENT_GET_VIRTUAL_MACHINES = 0x800F;
inline constexpr uint32_t OSQ_CLIENT_VHOST_INFO = 0x8010;
inline constexpr uint32_t OSQ_CLIENT_ESXI_ENUMERATE = 0x8011;
inline constexpr uint32_t OSQ_CLIENT_ESXI_ENUMERATE_RESULT = 0x8012;
inline constexpr uint32_t OSQ_CLIENT_REGISTER_ESXI = 0x8013;
inline constexpr uint32_t OSQ_CLIENT_UNREGISTER_ESXI = 0x8014;
inline constexpr uint32_t OSQ_CLIENT_GET_SERVERS = 0x8015;
inline constexpr uint32_t OSQ_CLIENT_GET_SERVERS_RESULT = 0x8016;

// The name of a command code for log lines ("OSQ_TEST_PING"), "Unknown command" for any number
// that names no command. The text is static.
const char* GetCommandName(uint32_t code);
