// SscFilter: a SCSI filter that a mirrored device puts in front of its own command execution and
// behind its completion. Before execution the filter may take a command over and answer it; after
// completion it may rewrite the answer (status, sense, data, transfer length) before the command
// goes back to the storage service. The device calls the hooks on whatever thread dispatches or
// completes a command and holds no lock around them: every filter guards its own state.
//
// A filter sends commands of its own through the device's executor; such a command passes the
// device's filters again, on the calling thread.
#pragma once

#include <cstdint>

#include "mirror_plugin/core/scsi_command_executor.h"

namespace duplane {

// What onBeforeExec answers.
inline constexpr uint32_t kFilterNotMine = 0;    // the next filter is asked, then the device
inline constexpr uint32_t kFilterAnswered = 1;   // status, sense and data are set: complete now
inline constexpr uint32_t kFilterTakenOver = 2;  // the filter completes the command later itself

class SscFilter {
 public:
  explicit SscFilter(SscScsiCommandExecutorEx* executor) : executor_(executor) {}
  virtual ~SscFilter() = default;
  SscFilter(const SscFilter&) = delete;
  SscFilter& operator=(const SscFilter&) = delete;

  virtual uint32_t onBeforeExec(ssc::LUMIVANE_SCSI_COMMAND* command) = 0;
  virtual void onAfterExec(ssc::LUMIVANE_SCSI_COMMAND*) {}
  // Whether the LUN below needs the filter: a probe through the executor.
  virtual bool isActive() = 0;

 protected:
  SscScsiCommandExecutorEx* executor() const { return executor_; }

 private:
  SscScsiCommandExecutorEx* const executor_;
};

}  // namespace duplane
