// What the service measures of its initiators: the sessions logged in to a target and the
// traffic of the devices, as the target statistic and the performance counters give them.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/time.h"
#include "platform/storage_service/config/service_config.h"
#include "platform/storage_service/control/commands/handler_support.h"
#include "platform/storage_service/control/commands/handlers.h"
#include "platform/storage_service/plugin_host/device_host.h"
#include "platform/storage_service/plugin_host/hosted_device.h"
#include "platform/wire/crypto/base64_0b.h"

namespace storage_service::control {
namespace {

// The service-wide counters, by id: what every open device moved since the service started.
struct Counter {
  uint16_t id;
  const char* name;
  uint64_t DeviceTraffic::*field;
};
constexpr Counter kCounters[] = {
    {1, "Read commands", &DeviceTraffic::read_commands},
    {2, "Write commands", &DeviceTraffic::write_commands},
    {3, "Bytes read", &DeviceTraffic::bytes_read},
    {4, "Bytes written", &DeviceTraffic::bytes_written},
};
constexpr uint8_t kFormatVersion = 1;

void PutLittleEndian(std::vector<uint8_t>& bytes, uint64_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

DeviceTraffic Total(DeviceHost& host) {
  DeviceTraffic total;
  for (const auto& device : host.Devices()) {
    const DeviceTraffic traffic = device->traffic();
    for (const Counter& counter : kCounters) total.*counter.field += traffic.*counter.field;
  }
  return total;
}

// "-id:<n>-time:<t>", as the console joins the two without a separator.
std::optional<uint64_t> NumberAfter(const std::string& text, const char* key) {
  const auto at = text.find(key);
  if (at == std::string::npos) return std::nullopt;
  const char* start = text.c_str() + at + std::strlen(key);
  char* end = nullptr;
  const long long value = std::strtoll(start, &end, 10);
  if (end == start) return std::nullopt;
  return static_cast<uint64_t>(value);
}

}  // namespace

ControlReply TargetStatistic(CommandServices& services, const CommandLine& line) {
  ControlReply reply;
  std::string name;
  if (!RequireOption(line, "target", &name, &reply)) return reply;
  const auto target = services.config.Target(name);
  if (!target) return ErrorReply(kStatusFailed, "no target '" + name + "' is configured");
  std::vector<std::string> initiators;
  if (services.devices != nullptr) {
    for (const auto& [lun, deviceName] : target->luns) {
      const auto device = services.devices->FindDevice(deviceName);
      if (!device) continue;
      for (const std::string& initiator : device->InitiatorsOf(target->name)) {
        if (std::find(initiators.begin(), initiators.end(), initiator) == initiators.end()) {
          initiators.push_back(initiator);
        }
      }
    }
  }
  reply.Field("TargetName", target->name);
  for (const std::string& initiator : initiators) reply.Field("InitiatorName", initiator);
  return reply;
}

// Without "-id:" the counter list: version 1, then per counter its id (2 bytes), two kind
// bytes (0: the whole service), a value (4 bytes, 0) and its name with a 2-byte length. With
// one, a sample of that counter: version 1, the time asked for (4 bytes; now when none was
// given) and the counter's value (8 bytes). Numbers little-endian, in the "0b" form.
ControlReply PerformanceCounters(CommandServices& services, const CommandLine& line) {
  if (services.devices == nullptr) return NotSupported("Performance counters without devices");
  const std::string params = OptionText(line, "params");
  const DeviceTraffic total = Total(*services.devices);
  std::vector<uint8_t> bytes{kFormatVersion};
  const auto id = NumberAfter(params, "-id:");
  if (!id) {
    for (const Counter& counter : kCounters) {
      PutLittleEndian(bytes, counter.id, 2);
      PutLittleEndian(bytes, 0, 1);
      PutLittleEndian(bytes, 0, 1);
      PutLittleEndian(bytes, 0, 4);
      PutLittleEndian(bytes, std::strlen(counter.name), 2);
      bytes.insert(bytes.end(), counter.name, counter.name + std::strlen(counter.name));
    }
    return ControlReply::Ok().Field("Counters", Base64Encode0b(bytes.data(), bytes.size()));
  }
  for (const Counter& counter : kCounters) {
    if (counter.id != *id) continue;
    const uint64_t time = NumberAfter(params, "-time:")
                              .value_or(static_cast<uint64_t>(os::ToUnixSeconds(os::CurrentClock().UtcNow())));
    const uint64_t value = total.*counter.field;
    PutLittleEndian(bytes, time, 4);
    PutLittleEndian(bytes, value, 8);
    return ControlReply::Ok()
        .Field("Sample", Base64Encode0b(bytes.data(), bytes.size()))
        .Field("Value", std::to_string(value));
  }
  return ErrorReply(kStatusFailed, "no performance counter " + std::to_string(*id));
}

}  // namespace storage_service::control
