#pragma once

#include <cstddef>

#include "foundation/profile.h"

// The forms in which the console's and the automation library's connections differ.
struct SocketProfile {
  Profile profile;
  // Connect: non-blocking with a bounded wait and log lines (console), or blocking (automation).
  bool boundedConnect;
  // Name resolution takes the last IPv4 answer (console) or the first (automation).
  bool lastResolvedAddress;
  // Receive time-outs count seconds (console) or attempts of at most one second (automation).
  bool timeoutCountsAttempts;
  // Bytes of the reply buffer; a reply holds at most one byte less.
  std::size_t replyBufferBytes;
  // The longest reply read whole (less one byte), in pieces of the buffer; a longer one is cut.
  // The console reads a listing of a large server whole, up to the size an XML document may
  // have; the automation library keeps its buffer's bound.
  std::size_t longestReplyBytes;
  // The time-out the table uses for the commands of a CHAP login.
  int loginTimeout;

  static const SocketProfile& For(Profile profile);
};
