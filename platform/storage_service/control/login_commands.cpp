#include "platform/storage_service/control/login_commands.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/os/net.h"
#include "platform/storage_service/admission/guess_pacing.h"
#include "platform/storage_service/control/command_line.h"
#include "platform/storage_service/control/command_table.h"
#include "platform/storage_service/control/control_accounts.h"
#include "platform/wire/control/chap_digest.h"
#include "platform/wire/crypto/base64_0b.h"
#include "platform/wire/crypto/crypto_provider.h"

namespace storage_service::control {
namespace {

constexpr std::size_t kChallengeBytes = 16;
// The most challenge bytes a client decodes; a longer client challenge is refused likewise.
constexpr std::size_t kMaxChallengeBytes = 30;

using Access = CommandTable::Access;

// Compares without stopping at the first difference, so the time taken tells nothing.
bool SameSecret(std::string_view a, std::string_view b) {
  unsigned char difference = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < a.size(); ++i) {
    difference |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
  }
  return difference == 0;
}

ControlReply LoginFailure() {
  ControlReply reply = ControlReply::Failure(kStatusCredentialsRefused, "User Login Failure");
  reply.description = "The user name and password, or the CHAP response, were not accepted.";
  return reply;
}

// An answer for `name` after wrong ones from the same address waits its turn before it is
// checked (admission/guess_pacing.h); false when its turn lies too far ahead: refused unchecked.
bool AwaitTurn(ControlSession& session, const std::string& name) {
  return session.loginPacing == nullptr ||
         session.loginPacing->AwaitTurn(os::FormatIpv4(session.peer), name).has_value();
}

// Counts the answer for `name` just checked; a right one ends the count.
void CountAnswer(ControlSession& session, const std::string& name, bool right) {
  if (session.loginPacing == nullptr) return;
  if (right) {
    session.loginPacing->Succeeded(os::FormatIpv4(session.peer), name);
  } else {
    session.loginPacing->Failed(os::FormatIpv4(session.peer), name);
  }
}

void ForgetHandshake(ControlSession& session) {
  session.serverChallenge.clear();
  session.awaitingAuthOk = false;
  session.cryptAgreed = false;
  session.candidateKey = {};
}

// The bytes of a "0b" value, or nothing when the text is not one or holds more than `limit`.
std::optional<std::vector<std::uint8_t>> Decode0b(const std::optional<std::string>& text,
                                                  std::size_t limit) {
  if (!text || !IsBase64Value0b(*text)) return std::nullopt;
  std::vector<std::uint8_t> bytes((text->size() - 2) / 4 * 3);
  bytes.resize(Base64Decode0b(*text, bytes.data(), bytes.size()));
  if (bytes.size() > limit) return std::nullopt;
  return bytes;
}

ControlReply Login(ControlSession& session, const CommandLine& line) {
  ForgetHandshake(session);
  session.loggedIn = false;
  const ControlCredentials accounts = session.accounts.Get();
  const std::string name = line.words.size() > 1 ? line.words[1] : "";
  const std::string password = line.TextAfterWords(2);
  // In CHAP mode the password alone proves nothing.
  const bool known = accounts.authMode != "chap" && !accounts.login.empty() && !accounts.password.empty() &&
                     name == accounts.login;
  if (!AwaitTurn(session, name)) return LoginFailure();
  // A partner node's one-time login counts once, in either mode.
  const bool right = (SameSecret(password, accounts.password) && known) ||
                     session.accounts.TakeOneTimeLogin(name, password);
  CountAnswer(session, name, right);
  if (!right) return LoginFailure();
  session.loggedIn = true;
  session.user = name;
  return ControlReply::Ok();
}

ControlReply AuthStart(ControlSession& session, const CommandLine&) {
  ForgetHandshake(session);
  session.loggedIn = false;
  std::vector<std::uint8_t> challenge(kChallengeBytes);
  if (!session.random.Fill(challenge.data(), challenge.size())) {
    return ControlReply::Failure(201, "Unknown Error");
  }
  session.serverChallenge = challenge;
  ControlReply reply;
  reply.Field("CHAP_C", Base64Encode0b(challenge.data(), challenge.size()));
  reply.Field("crypt", "yes");
  return reply;
}

ControlReply AuthCheck(ControlSession& session, const CommandLine& line) {
  // A challenge answers one check only.
  const std::vector<std::uint8_t> challenge = std::move(session.serverChallenge);
  ForgetHandshake(session);
  const ControlCredentials accounts = session.accounts.Get();
  if (challenge.empty() || accounts.chapClientName.empty() ||
      accounts.chapClientSecret.empty() || line.Option("CHAP_N") != accounts.chapClientName) {
    return LoginFailure();
  }
  if (!AwaitTurn(session, accounts.chapClientName)) return LoginFailure();
  Md5::Value expected;
  const auto response = Decode0b(line.Option("CHAP_R"), Md5::Value().size());
  const bool right =
      ChapResponse(accounts.chapClientSecret, challenge.data(), challenge.size(), &expected) && response &&
      response->size() == expected.size() &&
      SameSecret(std::string_view(reinterpret_cast<const char*>(response->data()), response->size()),
                 std::string_view(reinterpret_cast<const char*>(expected.data()), expected.size()));
  CountAnswer(session, accounts.chapClientName, right);
  if (!right) return LoginFailure();
  const bool crypt = line.Option("crypt") == "yes";
  Md5::Value key{};
  if (crypt && !SessionKey(challenge.data(), challenge.size(), accounts.chapClientSecret, &key)) {
    return LoginFailure();
  }

  const auto clientChallenge = line.Option("CHAP_C");
  if (!clientChallenge) {
    session.loggedIn = true;
    session.user = accounts.chapClientName;
    if (crypt) session.startSecureChannel = key;
    return ControlReply::Ok();
  }

  // Mutual CHAP: the service proves itself with its own name and secret.
  const auto clientBytes = Decode0b(clientChallenge, kMaxChallengeBytes);
  Md5::Value proof;
  if (!clientBytes || clientBytes->empty() || accounts.chapServerName.empty() ||
      accounts.chapServerSecret.empty() ||
      !ChapResponse(accounts.chapServerSecret, clientBytes->data(), clientBytes->size(),
                    &proof)) {
    return LoginFailure();
  }
  session.awaitingAuthOk = true;
  session.cryptAgreed = crypt;
  session.candidateKey = key;
  ControlReply reply;
  reply.Field("CHAP_N", accounts.chapServerName);
  reply.Field("CHAP_R", Base64Encode0b(proof.data(), proof.size()));
  return reply;
}

ControlReply AuthOk(ControlSession& session, const CommandLine& line) {
  if (!session.awaitingAuthOk) {
    ForgetHandshake(session);
    return LoginFailure();
  }
  const bool crypt = session.cryptAgreed && line.Option("crypt") == "yes";
  const Md5::Value key = session.candidateKey;
  ForgetHandshake(session);
  session.loggedIn = true;
  session.user = session.accounts.Get().chapClientName;
  if (crypt) session.startSecureChannel = key;
  return ControlReply::Ok();
}

ControlReply CloseSession(ControlSession& session, const CommandLine&) {
  session.closeAfterReply = true;
  return ControlReply::Ok();
}

}  // namespace

void AddLoginCommands(CommandTable& table) {
  // The password is the raw text after the name: it may hold quotes.
  table.Add("login", Access::kAnyone, Login, CommandTable::LineText::kRaw);
  table.Add("auth start", Access::kAnyone, AuthStart);
  table.Add("auth check", Access::kAnyone, AuthCheck);
  table.Add("auth ok", Access::kAnyone, AuthOk);
  table.Add("logoff", Access::kAnyone, CloseSession);
  table.Add("exit", Access::kAnyone, CloseSession);
}

}  // namespace storage_service::control
