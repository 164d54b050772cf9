#pragma once

#include <cstdint>
#include <string>

class ServerEventDescriptor;

// The events of the last answer to "getEvents", handed out one by one, and the period the
// answers covered. Read only after the query that filled it has returned.
class IServerEventsReader {
 public:
  virtual ~IServerEventsReader() = default;

  // The number of events received.
  virtual int32_t GetEventCount() const = 0;
  // Fills `event` from the event at `index`, its message in the language current now; false,
  // with `event` untouched, when `index` is not below the count.
  virtual bool GetEvent(uint32_t index, ServerEventDescriptor& event) const = 0;
  // The period of the last interval line received ("2016-08-08_00:00:00"); empty until one came.
  virtual const std::string& GetIntervalBegin() const = 0;
  virtual const std::string& GetIntervalEnd() const = 0;
};
