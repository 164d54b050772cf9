// A control-protocol peer for tests whose replies the storage service cannot give: the
// service's own control listener and login commands (so plain and CHAP logins are real), and
// after the login a script of line rules. A rule matches a command line exactly or by its
// beginning and gives a reply, or closes the connection unanswered at the n-th matching line;
// a line no rule matches goes to the base table (by default the service's login commands and
// "nop", so other lines get the unknown-command reply). Every line received, logins included,
// is recorded in the order it arrived, which is how a test proves what was, or was not, sent.
//
// It listens on 127.0.0.1 with ephemeral ports, or as node N on 127.B.0.N of the process's
// LoopbackBlock with the standard ports, as StorageNodes places its nodes, so peers and nodes
// run side by side. Rules may be set and changed from any thread, also while clients are
// connected; Start and Stop belong to the owner's thread. Not copyable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/storage_service/control/command_table.h"
#include "platform/storage_service/control/control_reply.h"
#include "tests/support/temporary_folder.h"

namespace storage_service::control {
class ControlAccounts;
class ControlListener;
}  // namespace storage_service::control

namespace test_support {

// The quoted value of `-name:"..."` in a control line the peer received; "" when the line has none.
inline std::string OptionOf(const std::string& line, const std::string& name) {
  const std::string key = "-" + name + ":\"";
  const size_t at = line.find(key);
  if (at == std::string::npos) return {};
  const size_t begin = at + key.size();
  const size_t end = line.find('"', begin);
  return end == std::string::npos ? std::string() : line.substr(begin, end - begin);
}

struct ControlPeerOptions {
  // The password of the login "root" (also its CHAP secret).
  std::string password = "scripted-pw";
  // Unset: 127.0.0.1 with ephemeral ports. N: 127.B.0.N with the standard ports.
  std::optional<size_t> node;
  // The data folder the accounts live in; empty: a temporary folder of the peer's own.
  std::string data_folder;
  // The first line each connection gets (status and identification); empty: the service's.
  std::string greeting;
  // What answers the lines no rule matches, and every line before the login.
  storage_service::control::CommandTable base = storage_service::control::MakeServiceCommandTable();

  // The options of node `n`, or with `password`, the rest as above.
  static ControlPeerOptions OnNode(size_t n);
  static ControlPeerOptions WithPassword(std::string password);
};

class ScriptedControlPeer {
 public:
  using ControlReply = storage_service::control::ControlReply;

  // How a rule matches a line.
  enum class Match { kExact, kPrefix };
  // Gives the reply to `line`; runs on the connection's thread, outside the peer's lock (it may
  // call the peer).
  using Responder = std::function<ControlReply(const std::string& line)>;

  explicit ScriptedControlPeer(ControlPeerOptions options = {});
  ~ScriptedControlPeer();
  ScriptedControlPeer(const ScriptedControlPeer&) = delete;
  ScriptedControlPeer& operator=(const ScriptedControlPeer&) = delete;

  // Starts listening; false with `error` naming the address and the reason.
  bool Start(std::string* error);
  // Ends every connection and stops listening. Safe to call twice.
  void Stop();

  // Lines matching `text` get `reply` (replacing the reply of an earlier rule for the same
  // text and match). An exact rule wins over prefix rules, a longer prefix over a shorter one.
  void Reply(Match match, const std::string& text, ControlReply reply);
  // The same with a reply made for each line (replies in turn, side effects of a command).
  void Respond(Match match, const std::string& text, Responder responder);
  // The `occurrence`-th line (from 1) matching `text` closes its connection unanswered; the
  // other matching lines are answered as without this rule.
  void CloseAt(Match match, const std::string& text, size_t occurrence);

  // Every line received so far, in order.
  std::vector<std::string> Lines() const;
  // How many lines received so far begin with `prefix`.
  size_t CountLines(const std::string& prefix) const;
  // Waits until `count` lines beginning with `prefix` have arrived or `timeoutMs` passed;
  // whether they arrived.
  bool WaitForLines(const std::string& prefix, size_t count, uint32_t timeoutMs) const;

  const std::string& address() const { return address_; }
  uint16_t control_port() const;
  uint16_t service_port() const;
  const std::string& password() const { return password_; }
  // The accounts the logins check (to set CHAP names and secrets); null before Start.
  storage_service::control::ControlAccounts* accounts() const;

 private:
  struct Rule {
    Match match;
    std::string text;
    Responder responder;  // empty: the rule only closes
    size_t closeAt = 0;   // 0: never
    size_t seen = 0;
  };

  std::optional<ControlReply> Screen(storage_service::control::ControlSession& session,
                                     const std::string& line);
  Rule& RuleFor(Match match, const std::string& text);

  std::string password_;
  std::string address_;
  TemporaryFolder data_{"control-peer"};
  std::unique_ptr<storage_service::control::ControlListener> listener_;
  mutable std::mutex lock_;  // guards the members below
  mutable std::condition_variable arrived_;
  std::vector<Rule> rules_;
  std::vector<std::string> lines_;
};

}  // namespace test_support
