#pragma once

#include <cstdint>

// The entry points of the backup transport library, as the console binds them by name.
//
// "pluginInfo" fills the library's information record: version 2.3.1.0 build 2479 at 0..7 and
// interface version 2.3.1.0 build 2227 at 8..15, the rest of the record zero; 0 on success, 1
// for a record shorter than 16 bytes.
//
// "ostwain" sends one command or configures the library; 0 on success. Codes it acts on itself:
// 0x1004, 0x1005 and 0x1009 register the receive, new-connection and disconnect callbacks (the
// buffer points to a variable holding the callback's address, size 4 or more; the disconnect
// callback is called with the connection and the code 0x1009 once its server has ended the
// stream, not when the client closes it); 0x1003 connects to the backup server
// that the connect record names (a 32-bit word, then "host:port" or a bare host with its NUL
// from offset 4; a bare host means the default port 9090, or the environment's
// OSTWAIN_DEFAULT_PORT) and reports the new connection to the new-connection callback with the
// command's context; 0x1008 closes `connection`. A send to a connection whose server has closed
// its side fails at once. Every other code goes to the
// server of `connection` as it stands. Callbacks run on the library's own threads, one per
// connection, and the buffer they are handed is valid only during the call.
extern "C" {
using OstwainCallback = uint32_t (*)(uint32_t connection, uint32_t value2, uint32_t value3,
                                     uint32_t context, uint32_t code, const void* buffer,
                                     uint32_t size);

uint32_t pluginInfo(void* record, uint32_t size);
uint32_t ostwain(uint32_t connection, uint32_t value2, uint32_t target, uint32_t context,
                 uint32_t code, const void* buffer, uint32_t size);
}
