// HandedLinkKeys: the private halves of key agreements this node handed out under one partner's
// name, each kept for the session that asked for it, so that an offer is taken only with the
// key its own session was handed. A request on another session under that name (anyone may log
// in by it while the two hold no secret) replaces nothing the partner itself asked for. A key
// goes when its session ends (its owner takes it); kMax keys at most, more than the sessions
// the service lets log in at once, the oldest dropped beyond them, so that no number of sessions
// under the partner's name pushes out the key the partner is about to use. Not locked: its
// owner's lock guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/os/key_agreement.h"

namespace duplane {

class HandedLinkKeys {
 public:
  using Key = std::shared_ptr<const os::KeyAgreement>;
  static constexpr size_t kMax = 1024;

  // `key` handed to `session`, in place of any handed to it before.
  void Hand(uint32_t session, Key key) {
    std::erase_if(keys_, [&](const auto& held) { return held.first == session; });
    if (keys_.size() == kMax) keys_.erase(keys_.begin());
    keys_.emplace_back(session, std::move(key));
  }
  // The key handed to `session`, which it no longer holds; null when it was handed none.
  Key Take(uint32_t session) {
    for (auto it = keys_.begin(); it != keys_.end(); ++it) {
      if (it->first != session) continue;
      Key key = std::move(it->second);
      keys_.erase(it);
      return key;
    }
    return nullptr;
  }
  bool empty() const { return keys_.empty(); }

 private:
  std::vector<std::pair<uint32_t, Key>> keys_;  // the oldest first
};

}  // namespace duplane
