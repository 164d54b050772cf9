// The CHAP login of the connection table: "auth start", "auth check" and, for mutual CHAP,
// "auth ok", with the switch to the secure channel.

#include <cstring>

#include "control_client/command_builder.h"
#include "control_client/connection/lv_socket.h"
#include "control_client/connection/secure_channel_state.h"
#include "control_client/connection/socket_profile.h"
#include "control_client/connection/sockets_storage.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/xml_error.h"
#include "platform/wire/control/chap_digest.h"
#include "platform/wire/crypto/base64_0b.h"
#include "platform/wire/crypto/crypto_provider.h"

namespace {

constexpr std::size_t kMaxChapText = 128;
constexpr std::size_t kMaxServerChallenge = 30;

// The "auth check" command: CHAP_N, CHAP_R, crypt when the secure channel is asked for, and
// CHAP_C, a fresh client challenge kept in `state`, for mutual CHAP. Empty when it cannot be
// built.
std::string BuildAuthCheck(const std::string& name, const std::string& secret, bool mutual,
                           bool secure, SecureChannelState* state) {
  Md5::Value response;
  if (!ChapResponse(secret, state->serverChallenge,
                    static_cast<std::size_t>(state->serverChallengeLength), &response)) {
    return "";
  }
  LVCommandBuilder builder("auth check");
  builder.AddParam("CHAP_N", name);
  builder.AddParam("CHAP_R", Base64Encode0b(response.data(), response.size()));
  if (secure) builder.AddParam("crypt", "yes");
  if (mutual) {
    const auto random = NewCryptoProvider();
    if (!random->Fill(state->clientChallenge, sizeof state->clientChallenge)) return "";
    builder.AddParam("CHAP_C",
                     Base64Encode0b(state->clientChallenge, sizeof state->clientChallenge));
  }
  return builder.GetXml();
}

// Whether the server's CHAP_R proves that it knows `peerSecret`.
bool ServerProofMatches(const std::string& proofText, const std::string& peerSecret,
                        const SecureChannelState& state) {
  if (proofText.empty() || proofText.size() > kMaxChapText) return false;
  std::uint8_t proof[Md5::Value().size() + 3];
  const std::size_t count = Base64Decode0b(proofText, proof, sizeof proof);
  Md5::Value expected;
  return count == expected.size() &&
         ChapResponse(peerSecret, state.clientChallenge, sizeof state.clientChallenge,
                      &expected) &&
         std::memcmp(proof, expected.data(), expected.size()) == 0;
}

bool KeyChannel(const std::string& secret, SecureChannelState* state) {
  Md5::Value key;
  if (!SessionKey(state->serverChallenge, static_cast<std::size_t>(state->serverChallengeLength),
                  secret, &key)) {
    return false;
  }
  state->aes = std::make_shared<AesContext>();
  const bool keyed = state->aes->SetKey(key.data(), 128);
  key.fill(0);
  state->secure = keyed;
  return keyed;
}

std::string ChildText(const xml::XmlElement& parent, const char* name) {
  const xml::XmlElement child = parent.GetChild(name);
  return child.IsValid() ? child.GetText() : "";
}

}  // namespace

int CLVSocketsStorage::FailLogin(CLVResponse* response) {
  if (profile_ == Profile::kAutomation && response != nullptr) {
    response->Parse("1900 FAIL\r\ndesc=\"Fail\"", "");
  }
  return 1;
}

int CLVSocketsStorage::Authenticate(const HostID& server, CLVResponse* response,
                                    const std::string& localName,
                                    const std::string& localSecret,
                                    const std::string& peerName, const std::string& peerSecret,
                                    bool secure, unsigned channel) {
  std::lock_guard<std::recursive_mutex> hold(Lane(server.GetKey()).lock);
  CLVResponse scratch(profile_);
  CLVResponse& reply = response != nullptr ? *response : scratch;
  const int timeout = socketProfile_.loginTimeout;

  if (SendCommand(server, &reply, "<cmd name='auth start'/>", timeout, channel, nullptr, true) !=
          0 ||
      reply.GetCode() != 200) {
    return FailLogin(response);
  }
  const std::string challenge = reply.GetParam("CHAP_C");
  if (secure && reply.GetParam("crypt") != "yes") return FailLogin(response);
  // A challenge must be a "0b" value: junk decodes to zero bits, which, like an empty
  // challenge, would give every login the same response and session key.
  if (challenge.size() > kMaxChapText || !IsBase64Value0b(challenge)) return FailLogin(response);

  SecureChannelState state;
  state.serverChallengeLength = static_cast<std::int32_t>(
      Base64Decode0b(challenge, state.serverChallenge, kMaxServerChallenge));
  if (state.serverChallengeLength == 0) return FailLogin(response);

  const bool mutual = !peerName.empty();
  std::string check;
  try {
    check = BuildAuthCheck(localName, localSecret, mutual, secure, &state);
  } catch (const xml::XmlError&) {
    return RefuseCommand(server, response,
                         "the command 'auth check' is not sent: the value of the parameter "
                         "'CHAP_N' holds a NUL character");
  }
  if (check.empty()) return FailLogin(response);
  const int checked = SendCommand(server, &reply, check, timeout, channel, nullptr, true);
  // A name the line cannot carry is the caller's error, not a lost server.
  if (checked == kCommandRefused) return checked;
  if (checked != 0 || reply.GetCode() != 200) return FailLogin(response);

  if (mutual) {
    if (reply.GetParam("CHAP_N") != peerName ||
        !ServerProofMatches(reply.GetParam("CHAP_R"), peerSecret, state)) {
      return FailLogin(response);
    }
    const std::string confirm = secure ? "<cmd name='auth ok'><crypt>yes</crypt></cmd>"
                                       : "<cmd name='auth ok'/>";
    // The last step must be answered too: an unanswered "auth ok" is no login, and never one
    // that silently stays in the clear.
    if (SendCommand(server, &reply, confirm, timeout, channel, nullptr, true) != 0 ||
        reply.GetCode() != 200) {
      return FailLogin(response);
    }
  }
  if (secure && !KeyChannel(localSecret, &state)) return FailLogin(response);

  CLVSocket* socket = GetSocket(server.GetKey(), channel);
  if (socket == nullptr) return FailLogin(response);
  socket->SetSecureState(state);
  reply.Parse("200 OK\r\ndesc=\"Completed\"", "");
  return 0;
}

int CLVSocketsStorage::LoginSecure(const HostID& server, CLVResponse* response,
                                   const std::string& command) {
  // The pseudo-command carries its values as the command's own elements.
  xml::XmlDocument document;
  document.Create();
  if (!document.LoadXml(command)) return FailLogin(response);
  const xml::XmlElement cmd = document.GetRoot();
  if (!cmd.IsValid()) return FailLogin(response);
  const std::string secureChannel = ChildText(cmd, "SecureChannel");
  return Authenticate(server, response, ChildText(cmd, "LocalName"),
                      ChildText(cmd, "LocalSecret"), ChildText(cmd, "PeerName"),
                      ChildText(cmd, "PeerSecret"), secureChannel == "1" || secureChannel == "yes",
                      kMainChannel);
}
