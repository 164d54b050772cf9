// Name/value pairs: the form in which every parameter, request and answer crosses the boundary
// between the storage service and its device plug-ins.
//
// A request is an array of pairs with a count; the array may end early at a pair whose name is
// null. An answer is written into one caller buffer: the pairs, ended by an all-null pair, then
// the texts they point to (answer_buffer.h writes and reads that layout). Names are compared
// without regard to case.
#pragma once

#include <cstdint>

namespace ssc {

struct NameValuePair {
  const char* name;
  const char* value;  // may be null
};
static_assert(sizeof(NameValuePair) == 16);

// One device as enumeration and device information report it: its name and its pairs, ended by
// a pair whose name is null. Both point into the same answer buffer.
struct DeviceEntry {
  const char* name;
  const NameValuePair* pairs;
};
static_assert(sizeof(DeviceEntry) == 16);

// The key under which the service passes the address of its logger object (logger.h).
inline constexpr char kLoggerKey[] = "#_CXX_LOGGER_#";

}  // namespace ssc
