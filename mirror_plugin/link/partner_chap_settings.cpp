/*
 * Packs CHAP settings into one sealed text and unpacks them again. Sealing writes a heading and
 * the checked settings into a clear buffer, then encrypts it with a key derived from the link
 * secret. Opening runs the same steps backwards and compares the heading before it reads a
 * setting. Both directions share the helpers and limits, so a change to the form has to be made on
 * both sides. A failure yields an empty string or no value, not a partial list.
 */
#include "mirror_plugin/link/partner_chap_settings.h"

#include <string.h>

#include <array>

#include "mirror_plugin/link/link_credentials.h"
#include "platform/os/secret_box.h"

namespace duplane {
namespace {

// The clear text: this line, the sender's and the receiver's names each on a line, then per
// setting its six fields (target, type as one byte, login, password, mutual name, mutual
// secret), each text behind its length in two bytes, most significant first.
constexpr char kFormLine[] = "partner chap settings 1\n";

// Clears its buffer when it goes out of scope, so the early returns need no clearing of their own.
// A plain memset just before the memory is freed could be optimised away.
struct WipedText {
  std::string text;
  ~WipedText() { explicit_bzero(text.data(), text.size()); }
};

// Checks the length before it writes: 259 bytes pass and are preceded by the bytes 1 and 3 (1 *
// 256 + 3).
bool AddText(std::string* out, const std::string& text) {
  if (text.size() > kMaxPartnerChapText) return false;
  out->push_back(static_cast<char>(text.size() >> 8));
  out->push_back(static_cast<char>(text.size() & 0xFF));
  out->append(text);
  return true;
}

// Needs *at <= in.size(), because the subtraction is unsigned. After a failure *at may already
// stand behind the length bytes, so the caller has to give up.
bool ReadText(const std::string& in, size_t* at, std::string* text) {
  if (in.size() - *at < 2) return false;
  const size_t length = size_t(static_cast<uint8_t>(in[*at])) << 8 | static_cast<uint8_t>(in[*at + 1]);
  *at += 2;
  if (length > kMaxPartnerChapText || in.size() - *at < length) return false;
  text->assign(in, *at, length);
  *at += length;
  return true;
}

// The types let through fit the single byte that the form has for them.
bool IsHandedType(uint32_t type) { return type == 1 || type == 2 || type == kPairLinkSecretSetting; }

std::optional<os::SecretBox> BoxOf(const std::string& link_secret) {
  std::optional<std::array<uint8_t, 32>> key = LinkSealingKey(link_secret);
  if (!key) return std::nullopt;
  os::SecretBox box = os::SecretBox::WithKey(*key);
  explicit_bzero(key->data(), key->size());
  return box;
}

// The order of the names matters: a text made for A to B does not match the heading expected for B
// to A.
std::string Heading(const std::string& sender, const std::string& receiver) {
  return kFormLine + sender + "\n" + receiver + "\n";
}

}  // namespace

PartnerChapSetting::~PartnerChapSetting() {
  explicit_bzero(password.data(), password.size());
  explicit_bzero(mutual_secret.data(), mutual_secret.size());
}

std::string SealPartnerChapSettings(const std::string& link_secret, const std::string& sender,
                                    const std::string& receiver,
                                    const std::vector<PartnerChapSetting>& settings) {
  if (settings.size() > kMaxPartnerChapSettings) return {};
  WipedText plain{Heading(sender, receiver)};
  for (const PartnerChapSetting& setting : settings) {
    if (!IsHandedType(setting.type) || setting.target.empty()) return {};
    if (!AddText(&plain.text, setting.target)) return {};
    plain.text.push_back(static_cast<char>(setting.type));
    for (const std::string* text : {&setting.login, &setting.password, &setting.mutual_name, &setting.mutual_secret}) {
      if (!AddText(&plain.text, *text)) return {};
    }
  }
  const std::optional<os::SecretBox> box = BoxOf(link_secret);
  if (!box) return {};
  std::string sealed = box->Seal(plain.text);
  // Six full settings take 6 * (5 * 261 + 1) = 7836 bytes, 15672 as hexadecimal digits, which
  // leaves 712 characters for the rest.
  return sealed.size() <= kMaxSealedPartnerChapSettings ? sealed : std::string();
}

std::optional<std::vector<PartnerChapSetting>> OpenPartnerChapSettings(const std::string& link_secret,
                                                                       const std::string& sender,
                                                                       const std::string& receiver,
                                                                       const std::string& sealed) {
  if (sealed.size() > kMaxSealedPartnerChapSettings) return std::nullopt;
  const std::optional<os::SecretBox> box = BoxOf(link_secret);
  if (!box) return std::nullopt;
  std::optional<std::string> opened = box->Unseal(sealed);
  if (!opened) return std::nullopt;
  WipedText plain{std::move(*opened)};
  const std::string heading = Heading(sender, receiver);
  // A text shorter than the heading compares unequal too, so the loop below starts inside the text
  // or at its end.
  if (plain.text.compare(0, heading.size(), heading) != 0) return std::nullopt;
  std::vector<PartnerChapSetting> settings;
  for (size_t at = heading.size(); at < plain.text.size();) {
    if (settings.size() == kMaxPartnerChapSettings) return std::nullopt;
    PartnerChapSetting& setting = settings.emplace_back();
    // The last test keeps the read of the type byte inside the text.
    if (!ReadText(plain.text, &at, &setting.target) || setting.target.empty() || at == plain.text.size()) {
      return std::nullopt;
    }
    setting.type = static_cast<uint8_t>(plain.text[at++]);
    if (!IsHandedType(setting.type)) return std::nullopt;
    for (std::string* text : {&setting.login, &setting.password, &setting.mutual_name, &setting.mutual_secret}) {
      if (!ReadText(plain.text, &at, text)) return std::nullopt;
    }
  }
  // An empty list is a valid result: the heading was there with no setting after it.
  return settings;
}

}  // namespace duplane
