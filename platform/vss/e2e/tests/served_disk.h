// A storage node on loopback that serves the scripted shadow-copy device on LUN 0 of two
// targets (one open, one that requires CHAP), and the coordinator's volume and disk tables
// that map volumes and disks onto them, in a folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scripted_vss_device/vss_script.h"
#include "tests/support/storage_nodes.h"
#include "tests/support/temporary_folder.h"

namespace vss_test {

inline constexpr char kOpenTarget[] = "iqn.2026-12.local.lumivane:vss-disk";
inline constexpr char kChapTarget[] = "iqn.2026-12.local.lumivane:vss-disk-chap";
// Volume E: lies on disk 1 (the open target), volume F: on disks 1 and 2, volume G: on disk 3;
// disk 2 is the CHAP target, entered without credentials, so its login fails; disk 3 is a portal
// where nothing listens.
inline constexpr char kVolumeE[] = "{5D0C8E21-7A44-4F0B-9C3E-1A2B3C4D5E01}";
inline constexpr char kVolumeF[] = "{5D0C8E21-7A44-4F0B-9C3E-1A2B3C4D5E02}";
inline constexpr char kVolumeG[] = "{5D0C8E21-7A44-4F0B-9C3E-1A2B3C4D5E03}";

class ServedDisk {
 public:
  // Prepares the node (not started) and the tables under `folder`, and points the coordinator
  // folder variable of this process (and of the programs it starts) at them.
  explicit ServedDisk(const test_support::TemporaryFolder& folder);
  ~ServedDisk();

  bool Start(std::string* error);
  // kill -9 of the node, and its start again on the same data folder.
  void Kill() { nodes_.Kill(1); }
  bool StartAgain(std::string* error) { return nodes_.Start(1, error); }
  void WriteScript(const test_support::VssScript& script) const;
  std::vector<test_support::RecordedCommand> Record() const;
  void ClearRecord() const;

 private:
  const test_support::TemporaryFolder& folder_;
  test_support::StorageNodes nodes_;
};

}  // namespace vss_test
