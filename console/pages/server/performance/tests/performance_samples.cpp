/*
 * Makes descriptors for tests by packing field values into the bytes of one record and passing
 * them through the real receiver, so they are decoded as a reply's records are. CpuSample and
 * DataSample differ in the record's layout and in the counter type they announce, 1 and 0.
 */
#include "console/pages/server/performance/tests/performance_samples.h"

#include <string>
#include <vector>

#include "console/dialogs/downloads/server_performance_receiver.h"

namespace performance_testing {
namespace {

// Appends the low `count` bytes, least significant first: the value 0x0102 with a count of 2 gives
// 02, then 01.
void Put(std::vector<uint8_t>& bytes, uint64_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The one record of `payload` as the receiver reads it from a reply of `type`.
ServerPerformanceDescriptor Received(int type, const std::vector<uint8_t>& payload) {
  ServerPerformanceReceiver receiver;
  receiver.OnReply("<response><CounterType>" + std::to_string(type) + "</CounterType><RecordsCount>1</RecordsCount>" +
                   "<PayloadSize>" + std::to_string(payload.size()) + "</PayloadSize></response>");
  receiver.OnData(payload.data(), payload.size());
  ServerPerformanceDescriptor sample;
  receiver.GetRecord(0, sample);
  return sample;
}

}  // namespace

ServerPerformanceDescriptor CpuSample(int64_t time, int cpuLoad, int memoryLoad, int64_t memoryUsed) {
  std::vector<uint8_t> bytes;
  // Order and widths form the record: 8 + 1 + 1 + 8 = 18 bytes, the PayloadSize announced.
  Put(bytes, static_cast<uint64_t>(time), 8);
  Put(bytes, static_cast<uint64_t>(cpuLoad), 1);
  Put(bytes, static_cast<uint64_t>(memoryLoad), 1);
  Put(bytes, static_cast<uint64_t>(memoryUsed), 8);
  return Received(1, bytes);
}

ServerPerformanceDescriptor DataSample(int64_t time, uint32_t iops, uint64_t readBandwidth, uint64_t writeBandwidth) {
  std::vector<uint8_t> bytes;
  Put(bytes, static_cast<uint64_t>(time), 8);
  Put(bytes, iops, 4);
  Put(bytes, readBandwidth, 8);
  Put(bytes, writeBandwidth, 8);
  return Received(0, bytes);
}

}  // namespace performance_testing
