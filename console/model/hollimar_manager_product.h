#pragma once

#include <string>

// The partner management application's product information. The products registry creates it
// empty and asks it to load itself once at start-up. The partner ships its resource library
// (kLibraryName) beside the console's program; this console carries none, so the load logs that
// the library is absent and the information stays empty: not loaded, no manager application,
// no texts.
class HollimarManagerProductInfo {
 public:
  static constexpr const char* kLibraryName = "HollimarManagerResources.so";

  virtual ~HollimarManagerProductInfo() = default;
  // Looks for the partner's library in `folder` (empty: the running program's folder); false,
  // with a "HollimarManager>>" line in the log, when there is nothing to load.
  virtual bool Load(const std::string& folder = "");

  bool IsLoaded() const { return false; }
  bool IsManagerInstalled() const { return false; }
  std::string GetManagerPath() const { return {}; }
  // The partner's text of a message key; empty, and HasText false, for every key.
  std::string GetText(const std::string&) const { return {}; }
  bool HasText(const std::string&) const { return false; }
};
