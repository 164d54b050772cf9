// One device of the scripted shadow-copy plug-in: a small disk that answers INQUIRY, TEST UNIT
// READY and READ CAPACITY, answers the vendor command 0xF1 from its script file and appends
// every command it gets to its record file (vss_script.h). Execute may run on several threads
// at once; the script is read and the record written under the device's lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/storage_service/plugin_api/pair_codec.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace scripted_vss {

class ScriptedDevice {
 public:
  ScriptedDevice(std::string name, std::string script_path, std::string record_path);
  ScriptedDevice(const ScriptedDevice&) = delete;
  ScriptedDevice& operator=(const ScriptedDevice&) = delete;

  const std::string& name() const { return name_; }
  ssc::Pairs InfoPairs() const;

  // Records the command, then writes its status, sense, data and transfer length.
  void Execute(ssc::LUMIVANE_SCSI_COMMAND& command);

 private:
  void Record(const ssc::LUMIVANE_SCSI_COMMAND& command);
  void ExecuteVss(ssc::LUMIVANE_SCSI_COMMAND& command);

  const std::string name_;
  const std::string script_path_;
  const std::string record_path_;
  std::mutex lock_;
  std::string last_script_;     // the script text the prepare count belongs to
  uint32_t prepares_seen_ = 0;  // prepares answered under last_script_
};

}  // namespace scripted_vss
