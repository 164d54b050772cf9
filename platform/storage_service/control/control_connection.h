#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/net.h"
#include "platform/wire/crypto/md5.h"

class CryptoProvider;
class SecureFrameReader;

namespace storage_service {
class GuessPacing;
}

namespace storage_service::control {

class CommandTable;
class ControlAccounts;
struct ControlSession;
struct ControlReply;
struct ControlSettings;

// One client's control connection: the greeting, then one command after another through the
// command table until "logoff", "exit", the client's close or Shutdown. Commands are lines
// ending with LF (CR LF or LF alone); after a login that agreed on the secure channel, every
// command piece and every reply is one secure frame.
//
// Until its login completes a connection is held short: its command text may not pass
// kMaxPreLoginBytes, and it is closed when the settings' login time limit, counted from its
// construction (the accept), runs out, however it trickles its bytes.
//
// Run belongs to the connection's own thread; Shutdown may be called from any thread and ends a
// Run that waits for the client. The table, accounts and settings must outlive the object.
class ControlConnection {
 public:
  // The longest command accepted; a longer one ends the connection.
  static constexpr std::size_t kMaxCommandBytes = 16u << 20;
  // The longest command text held before a login completes: the login commands are short.
  static constexpr std::size_t kMaxPreLoginBytes = 4096;
  // Payload of a streamed reply goes out in secure frames of at most this many bytes.
  static constexpr std::size_t kPayloadFrameBytes = 64u << 10;
  // On the secure channel, a line of plain text gets its answer (103) once the frame after it
  // checks out, or after this much quiet with nothing after it; no frame after it is looked for
  // past this many bytes. A frame that fails its check ends the session at once, and so does
  // one begun and not finished within the settings' secureFrameQuiet.
  static constexpr std::uint32_t kStrayLineQuietMs = 1000;
  static constexpr std::size_t kMaxStrayLineSearch = 64u << 10;

  // `loggedIn` is asked once, when the connection's login completes: false (with the reason)
  // closes the connection, whose login the listener's caps do not take. The login answers wait
  // on `loginPacing` (the listener's, shared by its connections) after wrong ones.
  ControlConnection(os::Socket socket, const CommandTable& table, ControlAccounts& accounts,
                    const ControlSettings& settings, GuessPacing& loginPacing,
                    std::function<bool(std::string* why)> loggedIn = {});
  ~ControlConnection();
  ControlConnection(const ControlConnection&) = delete;
  ControlConnection& operator=(const ControlConnection&) = delete;

  void Run();
  void Shutdown();
  bool IsFinished() const { return finished_.load(); }

 private:
  // The greeting, then the commands and their replies, until the session ends.
  void Serve();
  // The reply to one command; a command that runs out of memory is answered as failed.
  ControlReply Answer(ControlSession& session, const std::string& command);
  // The next command line, or nullopt when the client closed or the connection failed.
  std::optional<std::string> ReadCommand();
  // Before the login: bounds the next receive and send by the time left to log in; false
  // (logged) when none is left.
  bool BoundByLoginDeadline();
  std::optional<std::string> TakeLine();
  // Takes the secure frames out of received bytes, and the plain lines among them, each of
  // which becomes a kStrayLine command; false (logged) when the stream is lost.
  bool TakeFrames(const std::uint8_t* bytes, std::size_t count);
  // What stands in the command text for a plain line that reached the secure channel: a frame's
  // text holds no NUL.
  static constexpr std::string_view kStrayLine{"\0stray-line", 11};
  bool SendReply(const ControlReply& reply);
  bool SendText(const std::string& text);
  void Log(const std::string& line) const;

  os::Socket socket_;
  const CommandTable& table_;
  ControlAccounts& accounts_;
  const ControlSettings& settings_;
  GuessPacing& loginPacing_;
  std::unique_ptr<CryptoProvider> random_;
  std::string received_;  // command text received and not yet taken
  std::unique_ptr<AesContext> aes_;
  std::unique_ptr<SecureFrameReader> frames_;
  std::string peer_;
  // Set until the login completes.
  std::optional<std::chrono::steady_clock::time_point> loginDeadline_;
  std::function<bool(std::string* why)> loggedIn_;
  std::atomic<bool> finished_{false};
};

}  // namespace storage_service::control
