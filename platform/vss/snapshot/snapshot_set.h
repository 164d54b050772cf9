#pragma once

#include <cstdio>
#include <string>
#include <vector>

// One snapshot set run as the shadow-copy service runs it: every registered provider is created
// by its class, each volume goes to the first provider that supports it, and the set walks
// through its steps under one set identifier, or is aborted on every provider that took part
// after a failure or veto. Each step is printed with its result on `out`. One thread; COM must
// be initialised on it.
namespace vss {

// True when the set completed; false when it could not start or was aborted (the reason is on
// `out`).
bool RunSnapshotSet(const std::vector<std::string>& volumes, std::FILE* out);

}  // namespace vss
