/*
 * Turns a device's "TaskScheduler" request into calls on the service's TaskSchedule and its
 * results into a reply. The first pair's value names the action and the later pairs are its
 * options, which ReadFields parses into a ScheduledTask. Only the form of numbers is judged here;
 * their ranges are left to the schedule, whose error text goes into the reply. A change first
 * fetches the task with List, lays the given options over that copy and hands the whole to Change.
 */
#include "platform/storage_service/control/commands/task_schedule_commands.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "platform/storage_service/control/commands/handler_support.h"
#include "platform/storage_service/control/commands/service_commands.h"
#include "platform/storage_service/control/commands/task_schedule.h"

namespace storage_service::control {
namespace {

// Starts at 1 because the first pair is the request itself. The first of several equal names wins,
// and the pointer is good only as long as `pairs` is.
const std::string* TaskOption(const ssc::Pairs& pairs, const char* name) {
  for (size_t i = 1; i < pairs.size(); ++i) {
    if (ssc::EqualsNoCase(pairs[i].first, name)) return &pairs[i].second;
  }
  return nullptr;
}

// A whole decimal number, or nothing.
std::optional<int64_t> TaskNumber(const std::string& text) {
  int64_t value = 0;
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "12x" stops before the end, while an empty text, a leading blank or "+", or a number beyond 64
  // bits fails outright. "-5" is read as a number and refused later by the schedule's check.
  if (result != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Sets `field` from the request's `name` when given: false with the reply for one that is no
// number.
bool ReadField(const ssc::Pairs& request, const char* name, int64_t* field, ControlReply* reply) {
  // An option not given leaves the field alone: 0 in a task being added, the present value in one
  // being changed.
  const std::string* text = TaskOption(request, name);
  if (text == nullptr) return true;
  const std::optional<int64_t> value = TaskNumber(*text);
  if (!value) {
    *reply = ErrorReply(kStatusParameterError, std::string("the option '-") + name +
                                                   "' is no whole number: '" + *text + "'");
    return false;
  }
  *field = *value;
  return true;
}

// Stops at the first bad option, so the reply names that one. Fields before it are already set by
// then, and the callers drop the task.
bool ReadFields(const ssc::Pairs& request, ScheduledTask* task, ControlReply* reply) {
  return ReadField(request, "time", &task->time, reply) &&
         ReadField(request, "period", &task->period, reply) &&
         ReadField(request, "iterations", &task->iterations, reply) &&
         ReadField(request, "preserve", &task->preserve, reply);
}

// A device without tasks still gets its element, just an empty one. The name comes from the
// request, so it is escaped to keep quotes and angle brackets from breaking the document.
ControlReply TaskListReply(const std::vector<ScheduledTask>& tasks, const std::string& device) {
  std::string body = "<response><tasks><device name=\"" + XmlEscaped(device) + "\">";
  for (const ScheduledTask& t : tasks) {
    body += "<task id=\"" + std::to_string(t.id) + "\" type=\"" + XmlEscaped(t.type) +
            "\" time=\"" + std::to_string(t.time) + "\" period=\"" + std::to_string(t.period) +
            "\" iterations=\"" + std::to_string(t.iterations) + "\" lastError=\"" +
            std::to_string(t.last_error) + "\"><preserve>" + std::to_string(t.preserve) +
            "</preserve></task>";
  }
  ControlReply reply;
  reply.xmlBody = body + "</device></tasks></response>";
  return reply;
}

}  // namespace

ControlReply TaskSchedulerReply(CommandServices& services, const std::string& device,
                                const ssc::Pairs& request) {
  if (services.schedule == nullptr) return NotSupported("The task scheduler");
  // Needs at least one pair in the request, as front() is undefined on an empty list.
  const std::string task = request.front().second;
  std::string error;
  ControlReply reply;
  if (ssc::EqualsNoCase(task, "list")) return TaskListReply(services.schedule->List(device), device);
  if (ssc::EqualsNoCase(task, "add")) {
    ScheduledTask added;
    added.device = device;
    // A missing type stays empty, and Add refuses it with the two valid ones in its message.
    if (const std::string* type = TaskOption(request, "type")) added.type = *type;
    if (!ReadFields(request, &added, &reply)) return reply;
    uint64_t id = 0;
    if (!services.schedule->Add(added, &id, &error)) return ErrorReply(kStatusParameterError, error);
    return reply.Field("Id", std::to_string(id));
  }
  const std::string* id_text = TaskOption(request, "id");
  // A missing or unreadable id reads as 0, which no task has.
  const int64_t id = id_text != nullptr ? TaskNumber(*id_text).value_or(0) : 0;
  const bool change = ssc::EqualsNoCase(task, "change");
  // Tested before the id, so a mistyped action is reported as such and not as a missing id.
  if (!change && !ssc::EqualsNoCase(task, "remove")) {
    return ErrorReply(kStatusParameterError,
                      "the task scheduler's request is list, add, change or remove, not '" + task + "'");
  }
  // Also turns away negative ids, so the cast below keeps the value.
  if (id <= 0) return ErrorReply(kStatusParameterError, "the request needs the task's -id");
  const uint64_t wanted = static_cast<uint64_t>(id);
  if (!change) {
    if (!services.schedule->Remove(device, wanted, &error)) {
      return ErrorReply(kStatusFailed, error);
    }
    return reply;
  }
  std::vector<ScheduledTask> listed = services.schedule->List(device);
  auto found = std::find_if(listed.begin(), listed.end(),
                            [&](const ScheduledTask& t) { return t.id == wanted; });
  if (found == listed.end()) {
    // id_text cannot be null here: without it the id is 0 and the request was refused above.
    return ErrorReply(kStatusFailed, "the device '" + device + "' has no task " + *id_text);
  }
  // Change takes over every field it is given, so the copy must start from the present task; with
  // -period alone, time, iterations and preserve keep their values.
  ScheduledTask changed = *found;
  if (!ReadFields(request, &changed, &reply)) return reply;
  if (!services.schedule->Change(device, changed.id, changed, &error)) {
    return ErrorReply(kStatusParameterError, error);
  }
  return reply;
}

}  // namespace storage_service::control
