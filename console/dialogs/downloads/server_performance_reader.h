#pragma once

#include <cstdint>

class ServerPerformanceDescriptor;

// The samples of the last answer to "getPerformance", one record at a time. Read only after
// the query that filled it has returned.
class IServerPerformanceReader {
 public:
  virtual ~IServerPerformanceReader() = default;

  // The records of the counter type received; 0 for a type other than 0 and 1.
  virtual int32_t GetRecordsCount() const = 0;
  // Fills `sample` from record `index`; false, with `sample` untouched, when `index` is not
  // below the count. A type other than 0 and 1 fills nothing and gives true.
  virtual bool GetRecord(uint32_t index, ServerPerformanceDescriptor& sample) const = 0;
};
