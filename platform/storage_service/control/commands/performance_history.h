#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/sync.h"
#include "platform/os/thread.h"
#include "platform/storage_service/control/commands/machine_load.h"

namespace storage_service::control {

struct CommandServices;

// One sample of the data counters of a source (the whole server, one target or one device):
// what its initiators moved per second since the sample before. Times are Unix seconds (UTC).
struct DataSample {
  uint64_t time = 0;
  uint32_t iops = 0;            // read and write commands per second
  uint64_t readBandwidth = 0;   // bytes per second
  uint64_t writeBandwidth = 0;  // bytes per second
};

// One sample of the machine: processor and memory load and the memory in use.
struct SystemSample {
  uint64_t time = 0;
  uint8_t cpuLoad = 0;     // percent
  uint8_t memoryLoad = 0;  // percent
  uint64_t memoryUsed = 0;  // bytes
};

// The source name of the whole server's data counters; any other source is a target's name.
inline constexpr char kServerSource[] = "server";
// One sample of each kind every 20 seconds: the spacing the console's graphs draw the samples
// at (180 to the hour, 24 to a point of the day). A sample stands for the 20 seconds up to its
// time.
inline constexpr uint32_t kPerformanceSampleIntervalMs = 20'000;
inline constexpr uint64_t kPerformanceSampleIntervalSeconds = kPerformanceSampleIntervalMs / 1000;
// The newest samples kept of each kind (per source for the data counters): a day, both ends
// included, as the console asks for it.
inline constexpr std::size_t kMaxPerformanceSamples = 86400 / kPerformanceSampleIntervalSeconds + 1;
// The history's file in the data folder, and how many rounds apart (five minutes) the sampler
// saves it.
inline constexpr char kPerformanceHistoryFile[] = "performance.history";
// What a history file that cannot be read is renamed with (its name followed by this).
inline constexpr char kUnreadableSuffix[] = ".unreadable";
inline constexpr uint64_t kPerformanceSaveRounds = 15;

// The service's performance history: one sample of each kind at Start, then one every
// kPerformanceSampleIntervalMs on the current clock (os::CurrentClock, so a test moves it on by hand), from the traffic the
// iSCSI path counts on each device, added up for the server and for each target, and from the
// machine's load. The samples of a target or device that is no longer configured are dropped.
//
// The history lives in DIR/performance.history (the service's record file form: "server",
// "target" or "device" records of name, time, operations and the two bandwidths, "system"
// records of time, the two loads and the memory in use): Start reads it before the first round
// (lines that are not such records, the samples of sources not configured, and samples less than
// an interval after the one before them, as an older service wrote them, are passed over;
// a file that is no regular file, cannot be read or parsed is renamed with kUnreadableSuffix and
// the history starts empty), the sampler saves it every
// kPerformanceSaveRounds rounds, and Stop saves it last. Start and Stop belong to the owner; the readers are safe from any thread.
class PerformanceHistory {
 public:
  // The totals of a source's counters.
  struct Totals {
    uint64_t commands = 0, bytesRead = 0, bytesWritten = 0;
  };

  explicit PerformanceHistory(CommandServices& services);
  ~PerformanceHistory();  // Stop
  PerformanceHistory(const PerformanceHistory&) = delete;
  PerformanceHistory& operator=(const PerformanceHistory&) = delete;

  // Takes the first samples and starts the sampling thread; false with `error` when the thread
  // cannot be made.
  bool Start(std::string* error);
  void Stop();

  // The samples whose time lies in [begin, end], oldest first; nullopt for a source that has
  // none kept (a name that is neither the server nor a target, or a device not configured).
  std::optional<std::vector<DataSample>> DataSamples(const std::string& source, uint64_t begin,
                                                     uint64_t end) const;
  std::optional<std::vector<DataSample>> DeviceSamples(const std::string& device, uint64_t begin,
                                                       uint64_t end) const;
  std::vector<SystemSample> SystemSamples(uint64_t begin, uint64_t end) const;

  // The rounds of sampling taken so far; blocks until there are at least `count` (a test moves
  // the clock and waits for the round it caused).
  uint64_t Rounds() const;
  void AwaitRounds(uint64_t count) const;

 private:
  enum class Kind { kServer, kTarget, kDevice };
  using SourceKey = std::pair<Kind, std::string>;
  struct Source {
    std::deque<DataSample> samples;
    uint64_t commands = 0, bytesRead = 0, bytesWritten = 0;  // totals at the last sample
  };
  // The totals counted now of each source configured now.
  std::map<SourceKey, Totals> CurrentTotals() const;
  void TakeSamples();
  uint32_t Run();
  std::optional<std::vector<DataSample>> Samples(const SourceKey& key, uint64_t begin, uint64_t end) const;
  // Reads and writes the history's file; a failure leaves the history as it was.
  void Load();
  void Save() const;
  std::string HistoryPath() const;

  CommandServices& services_;
  os::Event stop_{os::EventReset::kManual, false};
  os::Thread thread_;

  mutable std::mutex lock_;
  mutable std::condition_variable sampled_;
  std::map<SourceKey, Source> sources_;    // guarded by lock_
  std::deque<SystemSample> system_;        // guarded by lock_
  std::optional<MachineLoad> lastLoad_;    // guarded by lock_
  uint64_t lastSampleMs_ = 0;              // guarded by lock_
  uint64_t rounds_ = 0;                    // guarded by lock_
  bool running_ = false;                   // the owner's thread only
};

}  // namespace storage_service::control
