#pragma once

#include <cstdint>
#include <string>

#include "console/dialogs/downloads/server_performance_reader.h"
#include "control_client/performance/performance_reply_receiver.h"

// The performance view's receiver of the streamed answer to "getPerformance" (its header and
// records as PerformanceReplyReceiver takes and checks them), read record by record, with the
// header's figures in the trace log.
//
// Owned by ServerPerformance and reused by each query, which resets it first. No lock: the
// control client fills it on the thread that sends the command, and it is read afterwards.
class ServerPerformanceReceiver : public PerformanceReplyReceiver, public IServerPerformanceReader {
 public:
  ServerPerformanceReceiver() = default;
  ~ServerPerformanceReceiver() override = default;

  bool OnReply(const std::string& xmlText) override;

  // IServerPerformanceReader.
  int32_t GetRecordsCount() const override;
  bool GetRecord(uint32_t index, ServerPerformanceDescriptor& sample) const override;
};
