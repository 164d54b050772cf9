#include "platform/storage_service/control/commands/performance_history.h"

#include <algorithm>

#include "platform/os/clock.h"
#include "platform/os/time.h"
#include "platform/os/waitable.h"
#include "platform/storage_service/config/service_config.h"
#include "platform/storage_service/control/commands/service_commands.h"
#include "platform/storage_service/plugin_host/device_host.h"
#include "platform/storage_service/plugin_host/hosted_device.h"

namespace storage_service::control {
namespace {

struct Totals {
  uint64_t commands = 0, bytesRead = 0, bytesWritten = 0;
};

void Add(Totals& totals, const DeviceTraffic& traffic) {
  totals.commands += traffic.read_commands + traffic.write_commands;
  totals.bytesRead += traffic.bytes_read;
  totals.bytesWritten += traffic.bytes_written;
}

// What moved per second between two totals `elapsedMs` apart; nothing for the first sample or a
// device set that shrank (its counters start again).
uint64_t PerSecond(uint64_t before, uint64_t now, uint64_t elapsedMs) {
  if (elapsedMs == 0 || now < before) return 0;
  return (now - before) * 1000 / elapsedMs;
}

template <typename Sample>
void Keep(std::deque<Sample>& samples, const Sample& sample) {
  samples.push_back(sample);
  while (samples.size() > kMaxPerformanceSamples) samples.pop_front();
}

template <typename Sample>
std::vector<Sample> Between(const std::deque<Sample>& samples, uint64_t begin, uint64_t end) {
  std::vector<Sample> found;
  for (const Sample& sample : samples) {
    if (sample.time >= begin && sample.time <= end) found.push_back(sample);
  }
  return found;
}

}  // namespace

PerformanceHistory::PerformanceHistory(CommandServices& services) : services_(services) {}

PerformanceHistory::~PerformanceHistory() { Stop(); }

bool PerformanceHistory::Start(std::string* error) {
  TakeSamples();
  stop_.Reset();
  if (thread_.Start([this] { return Run(); }, {"performance"}) != os::kErrorSuccess) {
    *error = "the performance sampling thread cannot be made";
    return false;
  }
  return true;
}

void PerformanceHistory::Stop() {
  stop_.Set();
  thread_.Join(os::kInfinite);
}

uint32_t PerformanceHistory::Run() {
  // The rounds keep to a grid of whole seconds from the start.
  uint64_t next = os::MonotonicMilliseconds() + kPerformanceSampleIntervalMs;
  for (;;) {
    const uint64_t now = os::MonotonicMilliseconds();
    if (now < next) {
      if (os::WaitForOne(stop_, static_cast<uint32_t>(next - now)) == os::kWaitObject0) return 0;
      continue;
    }
    TakeSamples();
    // A clock a whole round or more ahead (a suspended machine) resumes the grid from now.
    next = now - next >= kPerformanceSampleIntervalMs ? now + kPerformanceSampleIntervalMs
                                                      : next + kPerformanceSampleIntervalMs;
  }
}

void PerformanceHistory::TakeSamples() {
  const uint64_t time = static_cast<uint64_t>(std::max<int64_t>(0, os::ToUnixSeconds(os::UtcNow())));
  const uint64_t nowMs = os::MonotonicMilliseconds();
  // The traffic of each device is read once, then added up for the server and each target.
  std::map<std::string, Totals> totals;
  Totals& server = totals[kServerSource];
  std::map<std::string, DeviceTraffic> devices;
  if (services_.devices != nullptr) {
    for (const auto& device : services_.devices->Devices()) {
      const DeviceTraffic traffic = device->traffic();
      devices[device->name()] = traffic;
      Add(server, traffic);
    }
  }
  for (const TargetRecord& target : services_.config.Targets()) {
    Totals& sum = totals[target.name];
    for (const auto& [lun, device] : target.luns) {
      if (const auto found = devices.find(device); found != devices.end()) Add(sum, found->second);
    }
  }
  const std::optional<MachineLoad> load = ReadMachineLoad();

  std::lock_guard<std::mutex> hold(lock_);
  const uint64_t elapsedMs = rounds_ == 0 ? 0 : nowMs - lastSampleMs_;
  for (auto source = sources_.begin(); source != sources_.end();) {
    source = totals.count(source->first) == 0 ? sources_.erase(source) : std::next(source);
  }
  for (const auto& [name, sum] : totals) {
    const bool known = sources_.count(name) != 0;
    Source& source = sources_[name];
    DataSample sample;
    sample.time = time;
    if (known) {
      sample.iops = static_cast<uint32_t>(
          std::min<uint64_t>(UINT32_MAX, PerSecond(source.commands, sum.commands, elapsedMs)));
      sample.readBandwidth = PerSecond(source.bytesRead, sum.bytesRead, elapsedMs);
      sample.writeBandwidth = PerSecond(source.bytesWritten, sum.bytesWritten, elapsedMs);
    }
    source.commands = sum.commands;
    source.bytesRead = sum.bytesRead;
    source.bytesWritten = sum.bytesWritten;
    Keep(source.samples, sample);
  }
  SystemSample system;
  system.time = time;
  if (load) {
    // The first round has no earlier reading: its processor load is the average since boot.
    system.cpuLoad = CpuLoadPercent(lastLoad_.value_or(MachineLoad{}), *load);
    system.memoryLoad = MemoryLoadPercent(*load);
    system.memoryUsed = load->memoryTotal - std::min(load->memoryTotal, load->memoryAvailable);
    lastLoad_ = load;
  }
  Keep(system_, system);
  lastSampleMs_ = nowMs;
  ++rounds_;
  sampled_.notify_all();
}

std::optional<std::vector<DataSample>> PerformanceHistory::DataSamples(const std::string& source,
                                                                       uint64_t begin,
                                                                       uint64_t end) const {
  std::lock_guard<std::mutex> hold(lock_);
  const auto found = sources_.find(source);
  if (found == sources_.end()) return std::nullopt;
  return Between(found->second.samples, begin, end);
}

std::vector<SystemSample> PerformanceHistory::SystemSamples(uint64_t begin, uint64_t end) const {
  std::lock_guard<std::mutex> hold(lock_);
  return Between(system_, begin, end);
}

uint64_t PerformanceHistory::Rounds() const {
  std::lock_guard<std::mutex> hold(lock_);
  return rounds_;
}

void PerformanceHistory::AwaitRounds(uint64_t count) const {
  std::unique_lock<std::mutex> hold(lock_);
  sampled_.wait(hold, [&] { return rounds_ >= count; });
}

}  // namespace storage_service::control
