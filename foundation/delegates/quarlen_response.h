#pragma once

#include <cstdint>

// What the delegates need of the backup product's messages: the result type of the backup
// facade's command functions and the names of the command and reply classes, which the backup
// client (console/backup/client) defines.
enum EQuarlenResponse : int32_t {
  kQuarlenResponseOk = 0,
  kQuarlenResponseFailed = 1,
};

class QuarlenResponse;
class QuarlenCommand;
