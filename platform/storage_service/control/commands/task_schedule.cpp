/*
 * Keeps the scheduled snapshot tasks in a list and in one text file, and runs them on a thread of
 * its own. Load fills the list before the thread starts; Add, Change and Remove edit it under
 * lock_, save the whole file and undo the edit when the save fails. Run sleeps until the earliest
 * snapshot task is due, or until wake_ reports a new or changed task, and calls RunDue. That
 * copies the due tasks, asks the plug-ins without the lock, then takes the lock again to record
 * results and move each task to its next time.
 */
#include "platform/storage_service/control/commands/task_schedule.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/os/clock.h"
#include "platform/os/file_system.h"
#include "platform/os/time.h"
#include "platform/os/waitable.h"
#include "platform/storage_service/control/commands/service_commands.h"
#include "platform/storage_service/plugin_api/pair_codec.h"
#include "platform/storage_service/plugin_host/device_host.h"
#include "platform/storage_service/plugin_host/hosted_device.h"

namespace storage_service::control {
namespace {

// The longest the thread sleeps without looking again (a clock set back or forth meanwhile).
constexpr uint32_t kLongestWaitMs = 60'000;
// The bounds of a task's fields: the last second of the year 9999, a century of seconds, and
// counts no schedule needs more of; and the tasks a node keeps, each change saving all.
constexpr int64_t kLatestTime = 253'402'300'799;
constexpr int64_t kLongestPeriod = 3'153'600'000;
constexpr int64_t kMostRuns = 1'000'000'000;
constexpr int64_t kMostKept = 100'000;
constexpr size_t kMostTasks = 1000;
// The largest id a request can name (its -id is read as a signed number).
constexpr uint64_t kLargestId = 9'223'372'036'854'775'807;

int64_t ScheduleNow() { return os::ToUnixSeconds(os::CurrentClock().UtcNow()); }

// Hex keeps a name with blanks or line breaks in one piece, since Load splits a line at white
// space. The leading "x" gives even an empty name a field: "ab" becomes "x6162", "" becomes "x".
// The bytes are taken as unsigned so that one above 127 gives no negative index.
std::string DeviceField(const std::string& text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex = "x";
  for (const unsigned char c : text) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

// Reverses DeviceField. On false, `text` may hold the part decoded so far, so a caller must drop
// it.
bool ReadDeviceField(const std::string& field, std::string* text) {
  // An "x" and two digits a byte make the length odd; an even one means a digit is missing, and
  // the loop below would read past the last pair.
  if (field.empty() || field[0] != 'x' || field.size() % 2 == 0) return false;
  text->clear();
  for (size_t i = 1; i < field.size(); i += 2) {
    const auto digit = [](char c) {
      return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    const int high = digit(field[i]), low = digit(field[i + 1]);
    if (high < 0 || low < 0) return false;
    *text += static_cast<char>(high << 4 | low);
  }
  return true;
}

// Whether a listed snapshot is one the schedule took: its name and description as TakeSnapshot
// gives them, the time in digits.
bool TakenBySchedule(const std::string& name, const std::string& description) {
  const std::string prefix = std::string(kScheduledSnapshotName) + " ";
  // A name no longer than the prefix has no digits and is refused here, because all_of is true for
  // an empty range: "ScheduledTask " fails, "ScheduledTask 1700000000" passes.
  if (description != kScheduledSnapshotDescription || name.size() <= prefix.size() ||
      name.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  return std::all_of(name.begin() + static_cast<ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// A completed answer: "Completed", or a pending task of the plug-in ("Pending: cmdId=N").
bool SnapshotAsked(ssc::Status status, const ssc::Pairs& answer) {
  // An answer without pairs counts as a failure, which also keeps front() from being called on an
  // empty list. "Pending" need only begin the text, so a last_error of 0 can mean that the plug-in
  // took the request on, not that the snapshot is finished.
  if (status != ssc::kStatusSuccess || answer.empty()) return false;
  const std::string& text = answer.front().second;
  return ssc::EqualsNoCase(text, "Completed") || text.rfind("Pending", 0) == 0;
}

}  // namespace

TaskSchedule::TaskSchedule(CommandServices& services) : services_(services) {}

TaskSchedule::~TaskSchedule() { Stop(); }

// The tasks are loaded before the thread exists, so its first pass sees them all. stop_ is a
// manual-reset event and stays set after a Stop; without the reset a thread started again would
// end at once.
bool TaskSchedule::Start(std::string* error) {
  Load();
  stop_.Reset();
  if (thread_.Start([this] { return Run(); }, {"task scheduler"}) != os::kErrorSuccess) {
    *error = "the task scheduler's thread cannot be made";
    return false;
  }
  running_ = true;
  return true;
}

void TaskSchedule::Stop() {
  // Makes a second Stop, such as the destructor's after the owner's own, do nothing instead of
  // joining a thread that has ended.
  if (!running_) return;
  // Set before the join, or the join would wait without end. A run under way is finished first, as
  // Run looks at stop_ only between runs.
  stop_.Set();
  thread_.Join(os::kInfinite);
  running_ = false;
}

// The one gate for tasks from Add, Change and Load, so the rest of the code relies on its ranges:
// with them Run can turn seconds into milliseconds and RunDue can add periods without overflow,
// and RemoveOldSnapshots can take `preserve` as unsigned. A removal task with preserve 0 would
// delete every scheduled snapshot, the one just taken included.
bool TaskSchedule::Check(const ScheduledTask& task, std::string* error) {
  if (task.device.empty()) {
    *error = "a task needs its device";
  } else if (task.type != kCreateTask && task.type != kRemoveTask) {
    *error = "the task type '" + task.type + "' is none of " + kCreateTask + " and " + kRemoveTask;
  } else if (task.time < 0 || task.period < 0 || task.iterations < 0 || task.preserve < 0) {
    *error = "a task's time, period, iterations and preserve are numbers from 0 on";
  } else if (task.time > kLatestTime || task.period > kLongestPeriod ||
             task.iterations > kMostRuns || task.preserve > kMostKept) {
    *error = "a task's time is at most " + std::to_string(kLatestTime) + ", its period at most " +
             std::to_string(kLongestPeriod) + " s, its iterations at most " +
             std::to_string(kMostRuns) + " and preserve at most " + std::to_string(kMostKept);
  } else if (task.type == kRemoveTask && task.preserve == 0) {
    *error = "a removal task keeps at least one snapshot (preserve)";
  } else {
    return true;
  }
  return false;
}

std::vector<ScheduledTask> TaskSchedule::List(const std::string& device) const {
  std::lock_guard hold(lock_);
  std::vector<ScheduledTask> listed;
  for (const ScheduledTask& task : tasks_) {
    if (device.empty() || ssc::EqualsNoCase(task.device, device)) listed.push_back(task);
  }
  return listed;
}

bool TaskSchedule::Add(ScheduledTask task, uint64_t* id, std::string* error) {
  if (!Check(task, error)) return false;
  std::lock_guard hold(lock_);
  if (tasks_.size() >= kMostTasks) {
    *error = "the node keeps at most " + std::to_string(kMostTasks) + " scheduled tasks";
    return false;
  }
  // next_id_ may stand one above kLargestId once the last id is given out; that still fits its
  // unsigned type.
  if (next_id_ > kLargestId) {
    *error = "the node's task ids are used up";
    return false;
  }
  // Overwrites whatever id the caller set. The number stays used even when the save below fails,
  // so ids can have gaps.
  task.id = next_id_++;
  tasks_.push_back(task);
  // Without the pop_back a task reported as refused would still run, and would be written by the
  // next save.
  if (!Save(error)) {
    tasks_.pop_back();
    return false;
  }
  *id = task.id;
  // The thread may be asleep until a later task or for the full minute; this makes it work out its
  // wait anew.
  wake_.Set();
  return true;
}

bool TaskSchedule::Change(const std::string& device, uint64_t id, const ScheduledTask& changed,
                          std::string* error) {
  std::lock_guard hold(lock_);
  auto found = std::find_if(tasks_.begin(), tasks_.end(), [&](const ScheduledTask& task) {
    return task.id == id && ssc::EqualsNoCase(task.device, device);
  });
  if (found == tasks_.end()) {
    *error = "the device '" + device + "' has no task " + std::to_string(id);
    return false;
  }
  // Starts from the caller's fields, then puts back what a request may not alter. The higher
  // revision tells a RunDue that is busy with the old copy to leave this task alone.
  ScheduledTask result = changed;
  result.id = found->id;
  result.device = found->device;
  result.type = found->type;
  result.revision = found->revision + 1;
  // Checks the merged task, not `changed`, because the limit on preserve depends on the type kept
  // from the list.
  if (!Check(result, error)) return false;
  const ScheduledTask before = *found;
  *found = result;
  if (!Save(error)) {
    *found = before;
    return false;
  }
  wake_.Set();
  return true;
}

bool TaskSchedule::Remove(const std::string& device, uint64_t id, std::string* error) {
  std::lock_guard hold(lock_);
  auto found = std::find_if(tasks_.begin(), tasks_.end(), [&](const ScheduledTask& task) {
    return task.id == id && ssc::EqualsNoCase(task.device, device);
  });
  if (found == tasks_.end()) {
    *error = "the device '" + device + "' has no task " + std::to_string(id);
    return false;
  }
  const ScheduledTask before = *found;
  // erase gives the position after the removed task, so the insert below restores the old order
  // when the save fails. The thread needs no wake: if it wakes for the removed task, RunDue finds
  // nothing due.
  const auto at = tasks_.erase(found);
  if (!Save(error)) {
    tasks_.insert(at, before);
    return false;
  }
  return true;
}

void TaskSchedule::ForgetDevice(const std::string& device) {
  std::lock_guard hold(lock_);
  const size_t forgotten = std::erase_if(
      tasks_, [&](const ScheduledTask& task) { return ssc::EqualsNoCase(task.device, device); });
  std::string ignored;
  // A failed save does not bring the tasks back: they stay gone from the list, and the next save
  // that succeeds drops them from the file too.
  if (forgotten > 0) Save(&ignored);
}

// One line per task: id, type, time, period, iterations, preserve, last error and the device's
// name in hex; the first line is the next id.
bool TaskSchedule::Save(std::string* error) const {
  std::ostringstream out;
  out << next_id_ << "\n";
  for (const ScheduledTask& t : tasks_) {
    // The type can go out as plain text because Check admits only two words without blanks. The
    // revision is not saved; it only has to differ between a copy RunDue holds and the list. A
    // task 3 of device "ab" reads "3 snap_create 1700000000 3600 0 0 0 x6162".
    out << t.id << " " << t.type << " " << t.time << " " << t.period << " " << t.iterations << " "
        << t.preserve << " " << t.last_error << " " << DeviceField(t.device) << "\n";
  }
  const os::ErrorCode saved =
      os::ReplaceFileContent(services_.dataFolder + "/" + kScheduledTasksFile, out.str());
  if (saved == os::kErrorSuccess) return true;
  *error = "the scheduled tasks cannot be saved: " + os::ErrorText(saved);
  return false;
}

void TaskSchedule::Load() {
  std::lock_guard hold(lock_);
  tasks_.clear();
  next_id_ = 1;
  std::ifstream in(services_.dataFolder + "/" + kScheduledTasksFile);
  std::string line;
  // A missing or empty file leaves no tasks and 1 as the next id.
  if (!std::getline(in, line)) return;
  // Text without a number reads as 0 and becomes 1, since id 0 is refused in requests.
  next_id_ = std::clamp<uint64_t>(std::strtoull(line.c_str(), nullptr, 10), 1, kLargestId);
  while (std::getline(in, line) && tasks_.size() < kMostTasks) {
    std::istringstream fields(line);
    ScheduledTask t;
    std::string device;
    std::string ignored;
    if (!(fields >> t.id >> t.type >> t.time >> t.period >> t.iterations >> t.preserve >>
          t.last_error >> device) ||
        !ReadDeviceField(device, &t.device) || !Check(t, &ignored)) {
      continue;  // a line no service wrote
    }
    // An id no request can name, or one a task before it has, would leave a task that can be
    // neither changed nor removed, or a remove that takes another task than the one listed.
    const bool taken = std::any_of(tasks_.begin(), tasks_.end(),
                                   [&](const ScheduledTask& kept) { return kept.id == t.id; });
    if (t.id == 0 || t.id > kLargestId || taken) continue;
    // Keeps new ids above every loaded one even if the first line is too low: with 3 there and a
    // task 7 below, the next id is 8.
    next_id_ = std::max(next_id_, t.id + 1);
    tasks_.push_back(t);
  }
}

// Removal tasks are passed over because they run after a snapshot and not at a time. Counted here,
// one with time 0 would make the wait 0 on each pass, and Run would loop without sleeping.
std::optional<int64_t> TaskSchedule::NextRun() const {
  std::optional<int64_t> next;
  for (const ScheduledTask& task : tasks_) {
    if (task.type == kCreateTask && (!next || task.time < *next)) next = task.time;
  }
  return next;
}

// The returned code becomes the task's last_error. `now` goes into both the name and the
// timestamp, and its digits after the name are what TakenBySchedule later looks for.
uint32_t TaskSchedule::TakeSnapshot(const std::string& device, int64_t now) const {
  if (services_.devices == nullptr) return os::kErrorNotReady;
  const auto hosted = services_.devices->FindDevice(device);
  if (!hosted) return os::kErrorNotFound;
  const std::string time = std::to_string(now);
  ssc::Pairs answer;
  const ssc::Status status = services_.devices->ControlRequest(
      "", hosted.get(),
      {{"CreateSnapshot", ""},
       {"SnapshotName", std::string(kScheduledSnapshotName) + " " + time},
       {"SnapshotDescription", kScheduledSnapshotDescription},
       {"SnapshotType", "1"},
       {"SnapshotUID", "0"},
       {"SnapshotTimestamp", time}},
      &answer);
  return SnapshotAsked(status, answer) ? os::kErrorSuccess : os::kErrorFunctionFailed;
}

// Without a host, the device or a list it returns and deletes nothing; the next scheduled snapshot
// of the device brings another try.
void TaskSchedule::RemoveOldSnapshots(const std::string& device, int64_t preserve) const {
  if (services_.devices == nullptr) return;
  const auto hosted = services_.devices->FindDevice(device);
  if (!hosted) return;
  ssc::Pairs answer;
  if (services_.devices->ControlRequest("", hosted.get(), {{"GetSnapshotsList", ""}}, &answer) !=
      ssc::kStatusSuccess) {
    return;
  }
  // The records in order, oldest first: each begins with its "id"; an image device names its
  // snapshot by "SnapshotOffset" ("id:unique id") beside it.
  struct Listed {
    std::string id, name, description;
  };
  std::vector<Listed> scheduled;
  Listed current;
  // Ends the record being read and keeps it if it is the schedule's own and has an id. The call at
  // the first "id" drops anything listed before it, and the one after the loop adds the last
  // record, which no further "id" ends.
  const auto close = [&] {
    if (TakenBySchedule(current.name, current.description) && !current.id.empty()) {
      scheduled.push_back(current);
    }
    current = Listed{};
  };
  for (const auto& [key, value] : answer) {
    if (ssc::EqualsNoCase(key, "id")) {
      close();
      current.id = value;
    } else if (ssc::EqualsNoCase(key, "SnapshotOffset")) {
      // Replaces the value of "id", so it must come after it in the record. "17:abc" gives "17";
      // without a colon the whole value is taken.
      current.id = value.substr(0, value.find(':'));
    } else if (ssc::EqualsNoCase(key, "name")) {
      current.name = value;
    } else if (ssc::EqualsNoCase(key, "description")) {
      current.description = value;
    }
  }
  close();
  const size_t kept = static_cast<size_t>(preserve);
  // With 5 snapshots and 3 to keep, i = 0 and 1 pass (3 < 5, 4 < 5) and i = 2 stops, so the two
  // oldest go. Adding instead of subtracting avoids an unsigned wrap when fewer are listed than
  // are kept.
  for (size_t i = 0; i + kept < scheduled.size(); ++i) {
    ssc::Pairs deleted;
    services_.devices->ControlRequest("", hosted.get(), {{"DeleteSnapshot", scheduled[i].id}},
                                      &deleted);
  }
}

// One `now` serves the whole pass, so a slow plug-in does not shift the times worked out at the
// end.
void TaskSchedule::RunDue() {
  const int64_t now = ScheduleNow();
  std::vector<ScheduledTask> due, removals;
  {
    std::lock_guard hold(lock_);
    for (const ScheduledTask& task : tasks_) {
      if (task.type == kCreateTask && task.time <= now) due.push_back(task);
      if (task.type == kRemoveTask) removals.push_back(task);
    }
  }
  if (due.empty()) return;
  // The plug-ins are asked without the lock: a snapshot on every node of a mirror takes time.
  std::vector<std::pair<const ScheduledTask*, uint32_t>> results;
  for (const ScheduledTask& task : due) {
    // Points into `due`, which must not grow or shrink from here on.
    results.emplace_back(&task, TakeSnapshot(task.device, now));
    for (const ScheduledTask& removal : removals) {
      if (ssc::EqualsNoCase(removal.device, task.device)) {
        RemoveOldSnapshots(task.device, removal.preserve);
      }
    }
  }
  std::lock_guard hold(lock_);
  for (const auto& [ran, result] : results) {
    // Looked up again by id, since positions in tasks_ may have moved while the lock was free.
    auto found = std::find_if(tasks_.begin(), tasks_.end(),
                              [ran = ran](const ScheduledTask& task) { return task.id == ran->id; });
    // A task removed or changed meanwhile is as its request left it.
    if (found == tasks_.end() || found->revision != ran->revision) continue;
    found->last_error = result;
    // Runs missed (the service was down, the clock moved on far) make one run, not many.
    if (found->period > 0) {
      // Moves to the first slot after `now` and keeps the rhythm: time 100, period 60 and now 250
      // give (150 / 60 + 1) * 60 = 180, so 280. A run exactly on time moves on by one period.
      found->time += ((now - found->time) / found->period + 1) * found->period;
    }
    // Decided before the count goes down, because 1 would become 0, which means without end. A
    // period of 0 ends the task whatever its iterations say.
    const bool last = found->period == 0 || found->iterations == 1;
    if (found->iterations > 0) --found->iterations;
    if (last) tasks_.erase(found);  // finished: purged
  }
  std::string ignored;
  Save(&ignored);
}

uint32_t TaskSchedule::Run() {
  for (;;) {
    uint32_t wait = kLongestWaitMs;
    {
      std::lock_guard hold(lock_);
      if (const std::optional<int64_t> next = NextRun()) {
        // A time already past gives 0 and skips the sleep. A task 5 s away waits 5000 ms, one two
        // hours away the longest wait, after which the loop looks again.
        const int64_t seconds = std::max<int64_t>(0, *next - ScheduleNow());
        wait = static_cast<uint32_t>(std::min<int64_t>(seconds * 1000, kLongestWaitMs));
      }
    }
    if (wait > 0) {
      const uint32_t woke = os::WaitForMany({&stop_, &wake_}, os::WaitMode::kAny, wait);
      // The first event in the list is stop_. Waking by wake_ or by timeout goes on to RunDue,
      // which returns early if nothing is due.
      if (woke == os::kWaitObject0) return 0;
    }
    // Needed for the pass without a wait, where overdue tasks would otherwise keep the thread from
    // seeing a Stop.
    if (stop_.IsSet()) return 0;
    RunDue();
  }
}

}  // namespace storage_service::control
