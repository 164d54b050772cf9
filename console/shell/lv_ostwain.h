#pragma once

// The binding of the backup product's transport library. It is made for the whole run without
// loading the library; the backup client loads it when it first talks to a backup server.
// Owned by the console's globals.
class LVOstwain {
 public:
  LVOstwain() = default;
  LVOstwain(const LVOstwain&) = delete;
  LVOstwain& operator=(const LVOstwain&) = delete;
};
