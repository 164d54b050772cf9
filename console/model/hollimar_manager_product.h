#pragma once

// The partner management application's product information. The products registry creates it
// empty and asks it to load itself once at start-up. The partner's resource library is not part
// of this console, so loading finds nothing and the information stays empty.
class HollimarManagerProductInfo {
 public:
  virtual ~HollimarManagerProductInfo() = default;
  // False: nothing was loaded.
  virtual bool Load() { return false; }
};
