/*
 * Runs a performance query through the facade and offers what its receiver kept as indexed
 * samples. Query lets the reply stream into the receiver, then judges the send result, the reply's
 * status and the receiver's refusal, in that order, and gives one Outcome. The reader methods go
 * by the reply's counter type, which decides whether there are records and which fields of a
 * sample are filled.
 */
#include "automation/model/performance/server_performance.h"

#include "automation/model/performance/server_performance_descriptor.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"

namespace lumivanex {

int32_t ServerPerformanceReceiver::GetRecordsCount() const {
  const int32_t type = GetCounterType();
  return type == kDataCounters || type == kSystemCounters ? static_cast<int32_t>(Records().size()) : 0;
}

bool ServerPerformanceReceiver::GetRecord(int32_t index, ServerPerformanceDescriptor& sample) const {
  const int32_t type = GetCounterType();
  // Comes before the range check, so with another type even a negative index gives true.
  if (type != kDataCounters && type != kSystemCounters) return true;
  if (index < 0 || static_cast<std::size_t>(index) >= Records().size()) return false;
  const PerformanceRecord& record = Records()[static_cast<std::size_t>(index)];
  sample.SetTimeStamp(record.time);
  if (type == kSystemCounters) {
    sample.SetSystem(record.cpuLoad, record.memoryLoad, record.memoryUsed);
  } else {
    sample.SetData(record.iops, record.readBandwidth, record.writeBandwidth);
  }
  return true;
}

ServerPerformance::ServerPerformance() : receiver_(new ServerPerformanceReceiver) {}

ServerPerformance::~ServerPerformance() = default;

ServerPerformance::Outcome ServerPerformance::Query(const HostID& host, const std::string& id,
                                                    const std::string& begin, const std::string& end,
                                                    const std::string& type, CLVResponse& reply) {
  // One receiver serves every Query of this object, so a new query ends the use of the samples
  // read before.
  receiver_->Reset();
  const int sent = LumivaneFacade::GetPerformance(host, &reply, id, begin, end, type, receiver_.Get());
  if (sent == LumivaneFacade::kResponseRefused) return Outcome::kUnsendable;
  if (sent != LumivaneFacade::kResponseOk) return Outcome::kNotSent;
  if (!reply.IsOK() || !reply.IsSucceeded()) return Outcome::kRefusedReply;
  return receiver_->Refused() ? Outcome::kBadHeader : Outcome::kSamples;
}

}  // namespace lumivanex
