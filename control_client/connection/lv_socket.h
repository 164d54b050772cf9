#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "control_client/connection/lv_socket_api.h"
#include "control_client/connection/secure_channel_state.h"
#include "foundation/profile.h"

class CryptoProvider;
class ILogSink;
class SecureFrameReader;
struct SocketProfile;

// One TCP control connection to a storage server: it connects with a bounded wait, sends
// command texts (in chunks of at most 99,999 bytes) and receives replies by the protocol's
// framing rule (a reply ends with an empty line, CR LF CR LF), and after a CHAP login that
// agreed on the secure channel wraps every message in a secure frame.
//
// The connection table owns it and runs its sends and receives under the table's lock.
// SetTimeout, GetTimeout, Abort, ClearAbort and IsAborted may be called from any thread at any
// time; Abort ends a running receive after its current attempt (at most one second).
class CLVSocket {
 public:
  // Receive modes (a bit set).
  static constexpr int kModeWholeReply = 0;   // until the bytes held end with CR LF CR LF
  static constexpr int kModeHeaderEnd = 1;    // until CR LF CR LF shows up in what arrived
  static constexpr int kModeSingleRead = 2;   // exactly one receive call
  // With either of the above: what arrived before a time-out, an abort or a close is handed
  // over. Without it such a receive fails and its bytes are dropped.
  static constexpr int kModeKeepPart = 4;

  // Framed receive results besides a byte count.
  static constexpr int kReceiveError = -3;    // an error or the time-out, nothing held
  static constexpr int kPeerClosed = -5;      // the peer closed, reset or aborted (console)
  static constexpr int kLastReadEmpty = -4;   // the peer closed (automation library)
  static constexpr int kBadArguments = -2;    // no buffer, no room, or modes 1 and 2 together

  static constexpr std::size_t kChunkBytes = 99999;

  explicit CLVSocket(Profile profile, ILogSink& log);
  // The same, remembering the target of a service-channel connection.
  CLVSocket(Profile profile, ILogSink& log, const std::string& address,
            std::uint16_t port, const std::string& key);
  virtual ~CLVSocket();
  CLVSocket(const CLVSocket&) = delete;
  CLVSocket& operator=(const CLVSocket&) = delete;

  // Stores `key` and connects (see LVSocketAPI_ClientSocket::Connect): 0 and connected, or -2
  // and closed.
  int Connect(const std::string& host, std::uint16_t port, const std::string& key);
  void Disconnect();
  bool IsClosed() const { return closed_; }

  // The limit of one receive operation: seconds in the console, attempts of at most one second
  // each in the automation library.
  void SetTimeout(int timeout);
  int GetTimeout() const;
  // Ends the running command's receive after its current attempt; while no command runs, the
  // receive of the next one to start (which a command about to start would otherwise miss).
  void Abort();
  // Forgets an abort, so that a new command waits its full time-out again.
  void ClearAbort();
  // Bracket one command (and the commands it sends itself): its start forgets an abort that
  // came during an earlier command and keeps one that came while none ran.
  void BeginCommand();
  void EndCommand();
  bool IsAborted() const;

  std::string GetKey() const { return key_; }
  void SetSecureState(const SecureChannelState& state);
  bool IsSecure() const { return secure_.secure; }

  // Sends `text` whole: 0 when every chunk went out, 1 otherwise. A failed send recreates the
  // socket (the connection is then unusable, its closed flag unchanged). An empty text sends
  // nothing and repeats the outcome of the previous Send (failure on a new connection).
  int Send(const std::string& text);

  // One reply as text: the byte count (> 0) or a receive result (0 or less). A reply cut off
  // by a time-out, an abort or a close fails (unless the mode keeps parts). A secure frame that
  // fails its check gives 0. A reply longer than the buffer is read on up to the profile's
  // longest reply less one byte; the rest of a longer one is read and dropped, so that the next
  // reply is the next command's. A reply that the server let the whole time-out pass without
  // starting or going on with is an error line of the log naming the server and the time-out:
  // each such line is one reply wait spent on a server that does not answer.
  int ReceiveText(std::string& text, int mode);
  // Whether the whole reply that ReceiveText gave last was longer than the profile's longest:
  // the text is then only its first part.
  bool last_reply_cut() const { return lastReplyCut_; }
  // Whether the last receive ran its whole time-out without a byte from the server (and was
  // not aborted).
  bool last_receive_silent() const { return lastReceiveSilent_; }
  // One reply (or, in mode 2, one piece) into the caller's buffer of `length` bytes: the byte
  // count, also stored in `length`, or a receive result as above (then `length` is 0).
  int Receive(std::uint8_t* buffer, int& length, int mode);

  // Counts a reply that the server sends but nobody read: of a command sent without reading
  // it, or one that was cut off or did not come in time.
  void OweReply() { ++owedReplies_; }
  // The same for a reply that did not come within the command's whole time-out while the
  // server said nothing at all (a frozen server): until something arrives, the owed reply is
  // not waited for again.
  void OweUnansweredReply() {
    ++owedReplies_;
    silent_ = true;
  }
  // Reads and drops the replies owed, each within the time-out; false when one did not come
  // (it stays owed). After an unanswered reply, false at once unless the server has sent
  // something since: every later command of the caller then fails without waiting, so one
  // time-out bounds a whole call against a server that stopped answering.
  bool DropOwedReplies();

 private:
  struct Deadline;
  // Logs the wait of a reply receive that ran out without a byte from the server.
  void LogSilentWait();
  // After an attempt that brought no data (`got` 0 or less): its result in `last`, and whether
  // the loop may try again.
  bool ContinueAfterEmptyAttempt(long got, int* last) const;
  int PlainReceive(std::uint8_t* buffer, int capacity, int mode);
  int SecureReceive(std::uint8_t* buffer, int capacity);
  int SendChunk(const std::string& chunk);
  // Reads and drops the rest of a reply whose first `count` bytes filled the reply buffer, up to
  // its end (within a bound, and while replies come in time).
  void DropRestOfReply(const std::uint8_t* held, std::size_t count);

  const SocketProfile& profile_;
  ILogSink& log_;
  mutable std::mutex mutex_;  // guards timeout_, aborted_, abortFor_, commands_ and depth_
  bool lastReplyCut_ = false;
  bool lastReceiveSilent_ = false;
  // Written under the table's lock; read without it by the table's connection queries.
  std::atomic<bool> closed_{true};
  int timeout_ = 1;
  bool aborted_ = false;
  std::uint64_t abortFor_ = 0;  // the number of the command the abort belongs to
  std::uint64_t commands_ = 0;  // outermost commands begun
  int depth_ = 0;               // commands under way, one within another
  std::string key_;
  LVSocketAPI_ClientSocket socket_;
  int lastSendResult_ = 1;
  int owedReplies_ = 0;
  bool silent_ = false;  // the server let a reply's whole time-out pass without a byte
  std::uint16_t port_ = 0;
  std::string address_;
  SecureChannelState secure_;
  std::unique_ptr<CryptoProvider> random_;
  std::unique_ptr<SecureFrameReader> frames_;
  std::string secureText_;  // text of a received frame that did not fit the caller's buffer
  std::vector<std::uint8_t> replyBuffer_;
};
