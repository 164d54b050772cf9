#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "foundation/memory/shared_ptr.h"

// The console's bookkeeping of server refreshes: per server (keyed by the display text of its
// HostID) when its data was last brought up to date and whether an update was asked for, and per
// server and control command the MD5 digest of the last reply body that the background refresh
// stored. Times come from the process's current clock (os::CurrentClock, a monotonic millisecond
// count), so a test moves them on by hand.
//
// Thread safety: one lock guards everything, so the background refresh thread may read and store
// digests while the user-interface thread adds, removes and marks servers. Digests are handed out
// as shared copies: a reader keeps its value when the stored one is replaced.
class UpdateManager {
 public:
  using Digest = std::array<uint8_t, 16>;
  // A server's data younger than this is not refreshed again.
  static constexpr uint64_t kRefreshAgeMilliseconds = 30000;

  struct HostInfo {
    std::string key;
    uint64_t lastUpdate = 0;  // monotonic milliseconds; 0 for never
    bool updateRequired = false;
  };

  UpdateManager() = default;
  UpdateManager(const UpdateManager&) = delete;
  UpdateManager& operator=(const UpdateManager&) = delete;

  // A new record (never updated, not required) for a non-empty key, replacing any there.
  void AddHost(const std::string& key);
  // AddHost for every persistent connection of the connection store.
  void AddAllHosts();
  void RemoveHost(const std::string& key);
  // The old key's record goes, a new one is made under the new key; the digests stay.
  void RenameHost(const std::string& oldKey, const std::string& newKey);
  bool HasHost(const std::string& key) const;
  void SetUpdateRequired(const std::string& key);
  // The record's last update becomes now and its request is cleared.
  void MarkRefreshed(const std::string& key);
  uint64_t GetLastUpdate(const std::string& key) const;
  // False for an empty key; true without a record, when asked for, or when the last update is
  // more than 30 s away.
  bool IsUpdateNeeded(const std::string& key) const;

  // The stored digest of the command's last reply; 16 zero bytes (then stored) the first time.
  SharedPtr<Digest> GetReplyDigest(const std::string& key, const std::string& command);
  // Stores a copy of `digest` (nothing for null).
  void SetReplyDigest(const std::string& key, const std::string& command, const Digest* digest);
  void ClearReplyDigests(const std::string& key);

 private:
  using Digests = std::map<std::string, SharedPtr<Digest>>;
  Digests& DigestsOf(const std::string& key);

  mutable std::recursive_mutex mutex_;
  std::map<std::string, SharedPtr<HostInfo>> records_;
  std::map<std::string, SharedPtr<Digests>> digests_;
};

// The one manager, made on first use; ReleaseUpdateManager deletes it at exit (after the
// background refresh has stopped).
UpdateManager& GetUpdateManager();
void ReleaseUpdateManager();
