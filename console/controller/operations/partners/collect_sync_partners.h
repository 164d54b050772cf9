#pragma once

#include <atomic>
#include <map>
#include <string>

#include "foundation/values/host_id/host_id.h"

// One step of a wait dialog: asks the device's server, at most 40 times with 750 ms between the
// attempts (on the current clock), for the partners of a mirrored device that have a valid
// synchronisation connection, and writes each partner's host name with its target name into
// the caller's map; a partner whose target the map holds already under another host (the
// address the caller reaches it on, where the partner reports its host name) keeps that one
// entry. It ends as soon as the partners qualified in one attempt cover every node
// that attempt's reply lists; entries the map held before say nothing of the partners now. It
// reports nothing but log lines. It touches no window; the caller owns the map and reads it
// once the step has ended. It stops early when the server cannot be reached (a transport
// failure: a lost server does not come back within the attempts) and when Cancel was called,
// from any thread, at the next attempt. Not copyable.
class CollectSyncPartners {
 public:
  CollectSyncPartners(const HostID* server, std::string deviceId, std::map<std::string, std::string>* partners)
      : server_(server), deviceId_(std::move(deviceId)), partners_(partners) {}
  CollectSyncPartners(const CollectSyncPartners&) = delete;
  CollectSyncPartners& operator=(const CollectSyncPartners&) = delete;

  void operator()();
  void Cancel() { cancelled_ = true; }

  static constexpr int kAttempts = 40;
  static constexpr unsigned kPauseMs = 750;

 private:
  // The map's host whose target is `target` (any case); "" when none.
  std::string HostHolding(const std::string& target) const;

  const HostID* server_;
  std::string deviceId_;
  std::map<std::string, std::string>* partners_;
  std::atomic<bool> cancelled_{false};
};
