// The e-mail an event rule sends: its envelope and its text, checked so that nothing a client
// set (an address, a subject) can add a header, a recipient or a command of its own, and the
// text framed as the mail protocol carries it. Pure functions and plain values; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace storage_service::control {

// What an e-mail rule carries out for one event. A plain value, handed to the delivery's thread.
struct EventMail {
  std::string host;
  unsigned port = 25;
  std::string sender;                   // the envelope's and the From header's address
  std::vector<std::string> recipients;  // one RCPT TO each
  std::string subject;
  std::string login;     // empty: no login
  std::string password;  // never logged
  std::string body;      // lines separated by CR LF
  std::string cookie;    // the rule's, for the log
};

// The parts of a recipient setting: addresses separated by ',' or ';', blanks around them
// dropped, empty parts left out.
std::vector<std::string> SplitAddresses(std::string_view setting);

// Why `address` cannot go in an envelope or a header: empty, without a local part and a domain
// around one '@', or holding a blank, a control character (CR, LF, ...) or one of `<>()[],;:"\`.
// Nothing for an address that can.
std::optional<std::string> AddressRefusal(std::string_view address);

// Why a text a header line takes as it is (a subject, a login name) cannot be taken: it holds
// a line break or another control character, or is longer than the limit of a header line.
std::optional<std::string> HeaderTextRefusal(std::string_view text);

// The message the DATA command sends for `mail`: the Date, From, To, Subject (encoded when it
// is not plain ASCII), Message-ID and MIME headers, an empty line and the body, every line cut
// to the protocol's length, a line that begins with '.' doubled there, and no end mark.
// `date` is the Date header's value, `message_id` the part before the '@' of its id.
std::string ComposeMessage(const EventMail& mail, std::string_view date, std::string_view message_id,
                           std::string_view host_name);

// The Date header's form of a UTC time given as Unix seconds ("Tue, 29 Dec 2026 23:16:33 +0000").
std::string MailDate(long long unix_seconds);

}  // namespace storage_service::control
