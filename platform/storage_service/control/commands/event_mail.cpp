#include "platform/storage_service/control/commands/event_mail.h"

#include <cstdio>
#include <ctime>

#include "platform/os/base64.h"

namespace storage_service::control {
namespace {

// The mail protocol's longest line is 1000 bytes with its CR LF.
constexpr std::size_t kLongestLine = 998;
// A header line's text beyond its name: well inside the longest line.
constexpr std::size_t kLongestHeaderText = 900;
// An event's text is short; a plug-in's may not be. The body keeps this much of it.
constexpr std::size_t kLongestBody = 64 * 1024;
// The raw bytes of one encoded word, so that "Subject: =?UTF-8?B?" + 52 characters + "?=" stays
// within the 76 characters a line of encoded words may have.
constexpr std::size_t kEncodedWordBytes = 39;

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool IsPlainAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80 || IsControl(c)) return false;
  }
  return true;
}

// Where a cut at or before `at` leaves no UTF-8 character split.
std::size_t CharacterBoundary(std::string_view text, std::size_t at) {
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

// A subject that is not plain ASCII as encoded words, one a folded line.
std::string EncodedHeaderText(std::string_view text) {
  if (IsPlainAscii(text)) return std::string(text);
  std::string encoded;
  while (!text.empty()) {
    std::size_t take = text.size() <= kEncodedWordBytes ? text.size() : CharacterBoundary(text, kEncodedWordBytes);
    if (take == 0) take = kEncodedWordBytes;  // no boundary found: not UTF-8 anyway
    if (!encoded.empty()) encoded += "\r\n ";
    encoded += "=?UTF-8?B?" + os::Base64Encode(text.data(), take) + "?=";
    text.remove_prefix(take);
  }
  return encoded;
}

// The body as the DATA command carries it: each line cut to the longest line, a line that
// begins with '.' given a second one, bare CR and LF made line ends, NUL bytes dropped.
std::string FramedBody(std::string_view body) {
  if (body.size() > kLongestBody) body = body.substr(0, CharacterBoundary(body, kLongestBody));
  std::string framed;
  std::string line;
  const auto end_line = [&] {
    // Cut where no character is split, so every piece stays valid UTF-8.
    std::string_view rest = line;
    do {
      std::size_t take = rest.size() <= kLongestLine - 1 ? rest.size() : CharacterBoundary(rest, kLongestLine - 1);
      if (take == 0 && !rest.empty()) take = kLongestLine - 1;  // no boundary found: not UTF-8 anyway
      if (!rest.empty() && rest.front() == '.') framed += '.';
      framed.append(rest.substr(0, take));
      framed += "\r\n";
      rest.remove_prefix(take);
    } while (!rest.empty());
    line.clear();
  };
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '\r' || c == '\n') {
      end_line();
      if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
    } else if (c != '\0') {
      line += c;
    }
  }
  if (!line.empty()) end_line();
  return framed;
}

}  // namespace

std::vector<std::string> SplitAddresses(std::string_view setting) {
  std::vector<std::string> addresses;
  std::size_t start = 0;
  while (start <= setting.size()) {
    std::size_t end = setting.find_first_of(",;", start);
    if (end == std::string_view::npos) end = setting.size();
    std::string_view part = setting.substr(start, end - start);
    while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
    while (!part.empty() && (part.back() == ' ' || part.back() == '\t')) part.remove_suffix(1);
    if (!part.empty()) addresses.emplace_back(part);
    start = end + 1;
  }
  return addresses;
}

std::optional<std::string> AddressRefusal(std::string_view address) {
  if (address.empty()) return "an empty address";
  if (address.size() > 254) return "an address longer than 254 characters";
  for (unsigned char c : address) {
    if (IsControl(c) || c == ' ') return "an address with a blank, a line break or a control character";
    if (std::string_view("<>()[],;:\"\\").find(static_cast<char>(c)) != std::string_view::npos) {
      return "an address with one of the characters <>()[],;:\"\\";
    }
  }
  const std::size_t at = address.rfind('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == address.size()) {
    return "an address without a name and a domain around '@'";
  }
  return std::nullopt;
}

std::optional<std::string> HeaderTextRefusal(std::string_view text) {
  for (unsigned char c : text) {
    if (IsControl(c) && c != '\t') return "a line break or a control character";
  }
  if (text.size() > kLongestHeaderText) return "more than " + std::to_string(kLongestHeaderText) + " bytes";
  return std::nullopt;
}

std::string ComposeMessage(const EventMail& mail, std::string_view date, std::string_view message_id,
                           std::string_view host_name) {
  std::string to;
  for (const std::string& recipient : mail.recipients) {
    if (!to.empty()) to += ",\r\n ";
    to += recipient;
  }
  std::string message;
  message.append("Date: ").append(date).append("\r\n");
  message.append("From: ").append(mail.sender).append("\r\n");
  message.append("To: ").append(to).append("\r\n");
  message.append("Subject: ").append(EncodedHeaderText(mail.subject)).append("\r\n");
  message.append("Message-ID: <").append(message_id).append("@").append(host_name).append(">\r\n");
  message.append("MIME-Version: 1.0\r\n");
  message.append("Content-Type: text/plain; charset=UTF-8\r\n");
  message.append("Content-Transfer-Encoding: 8bit\r\n");
  message.append("\r\n");
  message.append(FramedBody(mail.body));
  return message;
}

std::string MailDate(long long unix_seconds) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t seconds = static_cast<std::time_t>(unix_seconds);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %d %02d:%02d:%02d +0000", kDays[utc.tm_wday], utc.tm_mday,
                kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

}  // namespace storage_service::control
