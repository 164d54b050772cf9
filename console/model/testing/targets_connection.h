#pragma once

// A server connection as tests that read a real node's replies need it: the targets read from
// its target list, every feature supported but the modules it is told to refuse, no
// permissions. Header-only.

#include <string>
#include <vector>

#include "console/model/iconnection.h"
#include "console/model/target.h"
#include "foundation/memory/shared_ptr.h"

namespace console_testing {

class TargetsConnection : public IConnection {
 public:
  int GetTargetCount() const override { return static_cast<int>(targets.size()); }
  ITarget* GetTargetAt(int index) const override { return targets.at(index).Get(); }
  int GetState() const override { return 0; }
  int GetPermissionCount() const override { return 0; }
  IPermission* GetPermissionAt(int) const override { return nullptr; }
  std::string GetHostText() const override { return {}; }
  bool SupportsFeature(int uid) const override {
    for (unsigned refused : refusedModules) {
      if (static_cast<int>(refused) == uid) return false;
    }
    return true;
  }
  std::vector<SharedPtr<Target>> targets;
  std::vector<unsigned> refusedModules;
};

}  // namespace console_testing
