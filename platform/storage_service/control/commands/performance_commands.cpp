// "queryperfdata": the samples of the performance history of the server, a target or a device
// between two times, as a reply document giving the counter type, the number of records and
// the payload's size, followed by the records packed little-endian.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/storage_service/config/service_config.h"
#include "platform/storage_service/control/commands/handler_support.h"
#include "platform/storage_service/control/commands/handlers.h"
#include "platform/storage_service/control/commands/performance_history.h"

namespace storage_service::control {
namespace {

// The record layouts: type 0 time(8) iops(4) read(8) write(8); type 1 time(8) cpu(1)
// memory load(1) memory used(8).
constexpr uint32_t kDataCounters = 0;
constexpr uint32_t kSystemCounters = 1;

void Put(std::string& bytes, uint64_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
}

std::optional<uint64_t> TimeOption(const CommandLine& line, const char* name) {
  const std::string text = OptionText(line, name);
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (*end != '\0' || text[0] == '-') return std::nullopt;
  return value;
}

ControlReply Records(uint32_t type, std::size_t count, std::string payload) {
  ControlReply reply;
  reply.xmlBody = "<response><CounterType>" + std::to_string(type) + "</CounterType><RecordsCount>" +
                  std::to_string(count) + "</RecordsCount><PayloadSize>" +
                  std::to_string(payload.size()) + "</PayloadSize></response>";
  reply.payload = std::move(payload);
  return reply;
}

}  // namespace

ControlReply QueryPerformanceData(CommandServices& services, const CommandLine& line) {
  if (services.performance == nullptr) return NotSupported("Performance history without a node");
  const auto begin = TimeOption(line, "begin");
  const auto end = TimeOption(line, "end");
  if (!begin || !end) {
    return ErrorReply(kStatusParameterError, "the times '" + OptionText(line, "begin") + "' and '" +
                                                 OptionText(line, "end") + "' are not both Unix times");
  }
  const std::string type = OptionText(line, "type");
  if (type == "cpu") {
    std::string payload;
    const auto samples = services.performance->SystemSamples(*begin, *end);
    for (const SystemSample& sample : samples) {
      Put(payload, sample.time, 8);
      Put(payload, sample.cpuLoad, 1);
      Put(payload, sample.memoryLoad, 1);
      Put(payload, sample.memoryUsed, 8);
    }
    return Records(kSystemCounters, samples.size(), std::move(payload));
  }
  if (type != "iops") {
    return ErrorReply(kStatusParameterError, "the performance type '" + type + "' is neither iops nor cpu");
  }
  // The source is the server, a target or a device, by its name as configured.
  const std::string source = OptionText(line, "target");
  std::optional<std::vector<DataSample>> samples;
  if (source == kServerSource) {
    samples = services.performance->DataSamples(source, *begin, *end);
  } else if (const auto target = services.config.Target(source)) {
    samples = services.performance->DataSamples(target->name, *begin, *end);
  } else if (const auto device = services.config.Device(source)) {
    samples = services.performance->DeviceSamples(device->name, *begin, *end);
  } else {
    return ErrorReply(kStatusFailed, "no target or device '" + source + "' is configured");
  }
  if (!samples) return ErrorReply(kStatusFailed, "the source '" + source + "' has no samples yet");
  std::string payload;
  for (const DataSample& sample : *samples) {
    Put(payload, sample.time, 8);
    Put(payload, sample.iops, 4);
    Put(payload, sample.readBandwidth, 8);
    Put(payload, sample.writeBandwidth, 8);
  }
  return Records(kDataCounters, samples->size(), std::move(payload));
}

}  // namespace storage_service::control
