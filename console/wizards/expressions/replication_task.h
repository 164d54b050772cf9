#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"

namespace xml {
class XmlElement;
}

// One scheduled task of a device as the server's task scheduler lists it ("cmdTaskScheduler",
// task "list"): the texts of its attributes id, type, time, period and iterations and of its
// child element preserve (empty when missing), with the numbers read as numbers (0 when
// empty, invalid or too large). A plain record.
struct ReplicationTask {
  std::string id;
  std::string type;
  std::string time;
  std::string period;
  std::string preserve;
  std::string iterations;

  int64_t GetTime() const;
  int32_t GetPeriod() const;
  int32_t GetPreserve() const;
};

// A new record filled from one task element.
SharedPtr<ReplicationTask> ReadReplicationTask(const xml::XmlElement& element);
// Appends the tasks of a reply body (the elements three levels below its "response" root) to
// `tasks` and returns how many `tasks` then holds; a body that does not parse or has no
// "response" adds nothing.
int ParseScheduledTasks(const std::string& body, std::vector<SharedPtr<ReplicationTask>>& tasks);
