// The names under which clients send some of the mirror plug-in's requests: one table from a
// client's request name, and the names of its parameters, to the names the dispatcher knows.
// Requests and parameters without an alias keep their names. Stateless; any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/storage_service/plugin_api/name_value.h"

namespace duplane {

// `pairs` (the first `count`, up to the first null name) with the names a client used turned
// into the dispatcher's: the request of an alias row and, when that request is among the pairs,
// the parameters of its row, with the values of its row translated; then, for the rows that say
// so, the request's own value again under the parameter the dispatcher reads it from, and the
// parameters the client's form implies or leaves out, when it did not give them. Values and
// names point into `pairs` or the table.
std::vector<ssc::NameValuePair> WithDispatcherNames(const ssc::NameValuePair* pairs, uint32_t count);

}  // namespace duplane
