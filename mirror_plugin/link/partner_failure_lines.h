// PartnerFailureLines: the log lines of a partner node's commands that failed, bounded per
// command however often a caller sends it: a console or a script asking for the device's
// description in a loop sends the partner one command a call, and a partner that refuses them
// all would otherwise have the log take a line a call. The first failure of a command and every
// change of its outcome (another error or SCSI status) are written at once; the same failure
// again within the refusal log interval (RefusalLimits) is only counted, and the next line of
// that command says how many were left out, as does the first success after failures left out.
// Owned by its partner node; safe from any thread. The lines carry no secret.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "mirror_plugin/runtime/refusal_log_limit.h"

namespace duplane {

// The line of a partner command that failed: the sender's name, the error and the SCSI status.
inline constexpr char kPartnerCommandFailedLine[] =
    "%s: EXITing with failure, SendCustomControlScsiCommand() failed, error code %d, scsi status "
    "= %u!";

class PartnerFailureLines {
 public:
  // The command `code`, sent by `name`, failed with the transport error `transport` and the
  // partner's SCSI `status`.
  void Failed(const char* name, uint8_t code, uint32_t transport, uint8_t status);
  // The command `code`, sent by `name`, went through.
  void Succeeded(const char* name, uint8_t code);

 private:
  std::mutex lock_;
  std::map<uint8_t, RefusalLogLimit> limits_;  // guarded by lock_; a command's once it failed
};

}  // namespace duplane
