#include "platform/storage_service/control/commands/performance_history.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <new>

#include "platform/os/clock.h"
#include "platform/os/time.h"
#include "platform/os/waitable.h"
#include "platform/storage_service/config/record_file.h"
#include "platform/storage_service/config/service_config.h"
#include "platform/storage_service/control/commands/service_commands.h"
#include "platform/storage_service/plugin_host/device_host.h"
#include "platform/storage_service/plugin_host/hosted_device.h"

namespace storage_service::control {
namespace {

using Totals = PerformanceHistory::Totals;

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

constexpr char kHistoryHeader[] =
    "storage service performance history: server, target or device, name, time, operations, read, write;"
    " system, -, time, processor load, memory load, memory in use";
constexpr char kServerRecord[] = "server";
constexpr char kTargetRecord[] = "target";
constexpr char kDeviceRecord[] = "device";
constexpr char kSystemRecord[] = "system";

// A whole field as an unsigned number no larger than `highest`.
template <typename Number>
std::optional<Number> FieldNumber(const std::string& field, uint64_t highest) {
  uint64_t value = 0;
  const auto [end, result] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (result != std::errc() || end != field.data() + field.size() || value > highest) return std::nullopt;
  return static_cast<Number>(value);
}

// The sample of a data record's fields 2 to 5; nullopt when one is no number of its width.
std::optional<DataSample> DataSampleOf(const Record& record) {
  const auto time = FieldNumber<uint64_t>(record[2], UINT64_MAX);
  const auto iops = FieldNumber<uint32_t>(record[3], UINT32_MAX);
  const auto read = FieldNumber<uint64_t>(record[4], UINT64_MAX);
  const auto write = FieldNumber<uint64_t>(record[5], UINT64_MAX);
  if (!time || !iops || !read || !write) return std::nullopt;
  return DataSample{*time, *iops, *read, *write};
}

std::optional<SystemSample> SystemSampleOf(const Record& record) {
  const auto time = FieldNumber<uint64_t>(record[2], UINT64_MAX);
  const auto cpu = FieldNumber<uint8_t>(record[3], 100);
  const auto memory = FieldNumber<uint8_t>(record[4], 100);
  const auto used = FieldNumber<uint64_t>(record[5], UINT64_MAX);
  if (!time || !cpu || !memory || !used) return std::nullopt;
  return SystemSample{*time, *cpu, *memory, *used};
}

// Oldest first, at least an interval apart (a denser file, as an older service sampled once a
// second, would draw as samples 20 seconds apart), the newest kMaxPerformanceSamples kept.
template <typename Sample>
void Settle(std::deque<Sample>& samples) {
  std::stable_sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.time < b.time; });
  std::deque<Sample> spaced;
  for (const Sample& sample : samples) {
    if (spaced.empty() || sample.time - spaced.back().time >= kPerformanceSampleIntervalSeconds) {
      spaced.push_back(sample);
    }
  }
  samples = std::move(spaced);
  while (samples.size() > kMaxPerformanceSamples) samples.pop_front();
}

// Adds a sample read from the file, settling now and then so that no more than two days' worth
// wait (a file need not be in order of time).
template <typename Sample>
void KeepNewest(std::deque<Sample>& samples, const Sample& sample) {
  samples.push_back(sample);
  if (samples.size() > 2 * kMaxPerformanceSamples) Settle(samples);
}

// The longest line a history record can take; longer lines are no record and are passed over.
constexpr std::size_t kMaxHistoryLine = 64 * 1024;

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
  Load();
  TakeSamples();
  stop_.Reset();
  if (thread_.Start([this] { return Run(); }, {"performance"}) != os::kErrorSuccess) {
    *error = "the performance sampling thread cannot be made";
    return false;
  }
  running_ = true;
  return true;
}

void PerformanceHistory::Stop() {
  if (!running_) return;
  stop_.Set();
  thread_.Join(os::kInfinite);
  running_ = false;
  Save();
}

std::string PerformanceHistory::HistoryPath() const {
  return services_.dataFolder + "/" + kPerformanceHistoryFile;
}

void PerformanceHistory::Load() {
  // Only the sources configured now are kept (the first round drops any other), each to its
  // newest day, so a history file of any size takes bounded room.
  std::map<SourceKey, std::deque<DataSample>> data;
  for (const auto& [key, totals] : CurrentTotals()) data[key];
  std::deque<SystemSample> system;
  const auto take = [&](Record&& record) {
    if (record.size() != 6) return;
    const std::string& kind = record[0];
    if (kind == kSystemRecord) {
      if (const auto sample = SystemSampleOf(record)) KeepNewest(system, *sample);
      return;
    }
    std::optional<SourceKey> key;
    if (kind == kServerRecord) key = SourceKey{Kind::kServer, kServerSource};
    if (kind == kTargetRecord && !record[1].empty()) key = SourceKey{Kind::kTarget, record[1]};
    if (kind == kDeviceRecord && !record[1].empty()) key = SourceKey{Kind::kDevice, record[1]};
    const auto source = key ? data.find(*key) : data.end();
    if (source == data.end()) return;
    if (const std::optional<DataSample> sample = DataSampleOf(record)) KeepNewest(source->second, *sample);
  };
  std::string error;
  if (!ReadEachRecord(HistoryPath(), kMaxHistoryLine, take, &error)) {
    // Kept aside rather than overwritten by the next save.
    std::rename(HistoryPath().c_str(), (HistoryPath() + kUnreadableSuffix).c_str());
    return;
  }
  std::lock_guard<std::mutex> hold(lock_);
  for (auto& [key, samples] : data) {
    if (samples.empty()) continue;
    Settle(samples);
    sources_[key].samples = std::move(samples);
  }
  Settle(system);
  system_ = std::move(system);
}

void PerformanceHistory::Save() const {
  std::vector<Record> records;
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto& [key, source] : sources_) {
      const char* kind = key.first == Kind::kServer ? kServerRecord
                         : key.first == Kind::kTarget ? kTargetRecord
                                                      : kDeviceRecord;
      const std::string name = key.first == Kind::kServer ? std::string() : key.second;
      for (const DataSample& sample : source.samples) {
        records.push_back({kind, name, std::to_string(sample.time), std::to_string(sample.iops),
                           std::to_string(sample.readBandwidth), std::to_string(sample.writeBandwidth)});
      }
    }
    for (const SystemSample& sample : system_) {
      records.push_back({kSystemRecord, "", std::to_string(sample.time), std::to_string(sample.cpuLoad),
                         std::to_string(sample.memoryLoad), std::to_string(sample.memoryUsed)});
    }
  }
  std::string error;
  WriteRecords(HistoryPath(), kHistoryHeader, records, &error);
}

uint32_t PerformanceHistory::Run() {
  // The rounds keep to a grid of whole seconds from the start.
  uint64_t next = os::MonotonicMilliseconds() + kPerformanceSampleIntervalMs;
  for (;;) {
    const uint64_t now = os::MonotonicMilliseconds();
    if (now < next) {
      // Until the grid's point itself: a clock moved since `now` was read shortens the wait.
      if (os::WaitForOneUntil(stop_, next) == os::kWaitObject0) return 0;
      continue;
    }
    // Memory that runs out costs this round's samples or save, never the service: an exception
    // that left the thread would end the process.
    try {
      TakeSamples();
      if (Rounds() % kPerformanceSaveRounds == 0) Save();
    } catch (const std::bad_alloc&) {
    }
    // A clock a whole round or more ahead (a suspended machine) resumes the grid from now.
    next = now - next >= kPerformanceSampleIntervalMs ? now + kPerformanceSampleIntervalMs
                                                      : next + kPerformanceSampleIntervalMs;
  }
}

std::map<PerformanceHistory::SourceKey, PerformanceHistory::Totals> PerformanceHistory::CurrentTotals() const {
  // The traffic of each device is read once, then added up for the server and each target.
  std::map<SourceKey, Totals> totals;
  Totals& server = totals[{Kind::kServer, kServerSource}];
  std::map<std::string, DeviceTraffic> devices;
  if (services_.devices != nullptr) {
    for (const auto& device : services_.devices->Devices()) {
      const DeviceTraffic traffic = device->traffic();
      devices[device->name()] = traffic;
      Add(server, traffic);
      Add(totals[{Kind::kDevice, device->name()}], traffic);
    }
  }
  for (const TargetRecord& target : services_.config.Targets()) {
    Totals& sum = totals[{Kind::kTarget, target.name}];
    for (const auto& [lun, device] : target.luns) {
      if (const auto found = devices.find(device); found != devices.end()) Add(sum, found->second);
    }
  }
  return totals;
}

void PerformanceHistory::TakeSamples() {
  const uint64_t time = static_cast<uint64_t>(std::max<int64_t>(0, os::ToUnixSeconds(os::UtcNow())));
  const uint64_t nowMs = os::MonotonicMilliseconds();
  const std::map<SourceKey, Totals> totals = CurrentTotals();
  const std::optional<MachineLoad> load = ReadMachineLoad();

  std::lock_guard<std::mutex> hold(lock_);
  const uint64_t elapsedMs = rounds_ == 0 ? 0 : nowMs - lastSampleMs_;
  for (auto source = sources_.begin(); source != sources_.end();) {
    source = totals.count(source->first) == 0 ? sources_.erase(source) : std::next(source);
  }
  for (const auto& [key, sum] : totals) {
    const bool known = sources_.count(key) != 0;
    Source& source = sources_[key];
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

std::optional<std::vector<DataSample>> PerformanceHistory::Samples(const SourceKey& key, uint64_t begin,
                                                                   uint64_t end) const {
  std::lock_guard<std::mutex> hold(lock_);
  const auto found = sources_.find(key);
  if (found == sources_.end()) return std::nullopt;
  return Between(found->second.samples, begin, end);
}

std::optional<std::vector<DataSample>> PerformanceHistory::DataSamples(const std::string& source,
                                                                       uint64_t begin,
                                                                       uint64_t end) const {
  return Samples(source == kServerSource ? SourceKey{Kind::kServer, source} : SourceKey{Kind::kTarget, source},
                 begin, end);
}

std::optional<std::vector<DataSample>> PerformanceHistory::DeviceSamples(const std::string& device,
                                                                         uint64_t begin,
                                                                         uint64_t end) const {
  return Samples({Kind::kDevice, device}, begin, end);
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
