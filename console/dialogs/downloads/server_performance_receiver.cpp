#include "console/dialogs/downloads/server_performance_receiver.h"

#include "console/dialogs/downloads/server_performance_descriptor.h"
#include "console/services/log_manager.h"

bool ServerPerformanceReceiver::OnReply(const std::string& xmlText) {
  const bool taken = PerformanceReplyReceiver::OnReply(xmlText);
  if (GetLogManager().IsTraceEnabled()) {
    GetLogManager().LogInfo("ServerPerformanceReceiver>>CounterType=%d, recordsCount=%d, PayLoadSize=%u\r\n",
                            GetCounterType(), GetAnnouncedRecords(), GetPayloadSize());
  }
  return taken;
}

int32_t ServerPerformanceReceiver::GetRecordsCount() const {
  const int32_t type = GetCounterType();
  return type == kDataCounters || type == kSystemCounters ? static_cast<int32_t>(Records().size()) : 0;
}

bool ServerPerformanceReceiver::GetRecord(uint32_t index, ServerPerformanceDescriptor& sample) const {
  const int32_t type = GetCounterType();
  if (type != kDataCounters && type != kSystemCounters) return true;
  if (index >= Records().size()) return false;
  const PerformanceRecord& record = Records()[index];
  sample.time_ = static_cast<uint64_t>(record.time);
  if (type == kSystemCounters) {
    sample.cpuLoad_ = record.cpuLoad;
    sample.memoryLoad_ = record.memoryLoad;
    sample.memoryUsed_ = record.memoryUsed;
  } else {
    sample.iops_ = static_cast<uint32_t>(record.iops);
    sample.readBandwidth_ = record.readBandwidth;
    sample.writeBandwidth_ = record.writeBandwidth;
  }
  return true;
}
