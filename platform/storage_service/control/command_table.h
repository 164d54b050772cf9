#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os/net.h"
#include "platform/storage_service/control/control_reply.h"
#include "platform/wire/crypto/md5.h"

class CryptoProvider;

namespace storage_service {
class GuessPacing;
}

namespace storage_service::control {

class ControlAccounts;
struct CommandLine;

// What one control connection knows of its client between commands. It belongs to the
// connection's thread; handlers read and change it.
struct ControlSession {
  ControlSession(ControlAccounts& accounts, CryptoProvider& random, os::Ipv4Address peer,
                 GuessPacing* loginPacing = nullptr)
      : accounts(accounts), random(random), peer(peer), loginPacing(loginPacing) {}

  ControlAccounts& accounts;
  CryptoProvider& random;
  os::Ipv4Address peer = os::kIpv4Any;
  // The pace of the listener's login answers after wrong ones; none: answered at once.
  GuessPacing* loginPacing = nullptr;

  bool loggedIn = false;
  std::string user;  // who logged in, for log lines

  // CHAP under way: the challenge sent with "auth start", used by one "auth check" only.
  std::vector<std::uint8_t> serverChallenge;
  // Mutual CHAP: the client proved itself and waits to confirm the service with "auth ok".
  bool awaitingAuthOk = false;
  bool cryptAgreed = false;
  Md5::Value candidateKey{};
  // Set by a handler when the secure channel starts after its reply: the connection sends the
  // reply in the clear, then keys the channel with it.
  std::optional<Md5::Value> startSecureChannel;
  // Set by "logoff" and "exit": the connection closes after the reply.
  bool closeAfterReply = false;
  // Set by a handler that drops the client: the connection closes without sending the reply.
  bool closeWithoutReply = false;
};

// The service's commands: one handler per command, in one table. A command's name is its first
// word, or its first two words where the protocol spells it so ("auth start"); an XML command
// is found by its name attribute. Handlers run on the connection's thread and answer with a
// reply; they must not throw.
//
// Fill the table before the listener starts; afterwards it is only read, from any thread.
class CommandTable {
 public:
  using Handler = std::function<ControlReply(ControlSession&, const CommandLine&)>;
  // Sees every line before the entries do (a test's scripted peer): it answers the line, or
  // gives nullopt to let the table dispatch it as usual.
  using Screen = std::function<std::optional<ControlReply>(ControlSession&, const CommandLine&)>;

  enum class Access {
    kAnyone,    // also before a login: the login commands themselves
    kLoggedIn,  // only after a successful login
  };

  // How a handler reads its line. A line with a quoted value it cannot read whole is refused
  // before a handler of parsed words and options, which would take the cut value; a handler that
  // takes its value from the line's raw text (a password, an option's value) reads it whole and
  // gets the line.
  enum class LineText {
    kParsed,
    kRaw,
  };

  struct Entry {
    std::string name;
    Access access;
    Handler handler;
    LineText text = LineText::kParsed;
  };

  // Adds or replaces the handler of `name`.
  void Add(std::string name, Access access, Handler handler, LineText text = LineText::kParsed);
  // The entry for the command in `line`: its first two words, then its first word. Null when
  // the table has none.
  const Entry* Find(const CommandLine& line) const;
  // Sets the screen that sees every line first (replacing an earlier one).
  void SetScreen(Screen screen) { screen_ = std::move(screen); }
  // Runs the command: the screen's answer when it gives one (as it stands); else an unknown
  // command gets the protocol's unknown-command reply, a command before login the login-failure
  // reply, and the others their handler's reply with its text made well-formed UTF-8.
  ControlReply Dispatch(ControlSession& session, const CommandLine& line) const;

 private:
  std::map<std::string, Entry, std::less<>> entries_;
  Screen screen_;
};

// The table of the storage service: the login commands and the service's own commands.
CommandTable MakeServiceCommandTable();

}  // namespace storage_service::control
