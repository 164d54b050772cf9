// The e-mail an event rule sends, as the mail protocol carries it: no setting adds a header or a
// recipient, and no event text (empty lines, lines that begin with '.', huge texts, stray line
// ends) breaks the message out of its DATA command.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/os/base64.h"
#include "platform/storage_service/control/commands/event_mail.h"

namespace storage_service::control {
namespace {

// Checks composed messages by taking them apart again into lines, header fields and body.
// MessageLines splits at CR LF only, so a lone CR or LF stays visible inside a line and fails the
// comparison, and a message whose last line is not ended is reported. BodyLines builds on it, and
// MailWithBody supplies the sender and recipients that the tests of ComposeMessage share. The
// remaining tests call the checks for addresses and header text, the address splitter and the date
// format directly.
std::vector<std::string> MessageLines(const std::string& message) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = message.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(message.substr(start, end - start));
  }
  // After the loop, start lies just past the last CR LF, so it equals the size only when nothing
  // follows that line end.
  EXPECT_EQ(start, message.size()) << "the message does not end with a line end";
  return lines;
}

EventMail MailWithBody(std::string body, std::string subject = "Event notification") {
  EventMail mail;
  mail.sender = "san@storage.test";
  // Two recipients, so that the To header has to be folded onto a second line.
  mail.recipients = {"ops@storage.test", "audit@storage.test"};
  mail.subject = std::move(subject);
  mail.body = std::move(body);
  return mail;
}

// The body's lines, after the empty line that ends the headers.
std::vector<std::string> BodyLines(const std::string& message) {
  std::vector<std::string> lines = MessageLines(message);
  // The first empty line is the end of the headers; later ones belong to the body and stay in the
  // result, as in "first", "", "..second".
  const auto blank = std::find(lines.begin(), lines.end(), "");
  EXPECT_NE(blank, lines.end());
  return std::vector<std::string>(blank + 1, lines.end());
}

// An address stands between angle brackets in a mail command, so a '>' or a line end inside it
// would close it early. A display name and a list of two addresses are refused too, since the
// check takes one bare address.
TEST(EventMail, AddressesThatCouldCarryAnotherCommandOrHeaderAreRefused) {
  const struct {
    const char* address;
    bool refused;
  } cases[] = {
      {"ops@storage.test", false},
      {"first.last+tag@sub.storage.test", false},
      {"", true},
      {"ops", true},
      {"@storage.test", true},
      {"ops@", true},
      {"ops@storage.test>\r\nRCPT TO:<evil@elsewhere.test", true},
      {"ops@storage.test\nBcc: evil@elsewhere.test", true},
      {"ops@storage.test> SIZE=1", true},
      {"Ops <ops@storage.test>", true},
      {"ops@storage.test,evil@elsewhere.test", true},
      {"o\tps@storage.test", true},
      {"ops@storage.test\x7f", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AddressRefusal(c.address).has_value(), c.refused) << c.address;
  }
  // Both ';' and ',' separate, blanks around an address are trimmed, and empty pieces are dropped:
  // the double comma and the final ';' add nothing to the three addresses.
  EXPECT_EQ(SplitAddresses(" ops@a.test ;audit@a.test,, b@a.test ;"),
            (std::vector<std::string>{"ops@a.test", "audit@a.test", "b@a.test"}));
  EXPECT_TRUE(HeaderTextRefusal("Disk\r\nBcc: evil@elsewhere.test").has_value());
  EXPECT_TRUE(HeaderTextRefusal("Disk\nfull").has_value());
  // Holds no line break, so it is refused for its length alone.
  EXPECT_TRUE(HeaderTextRefusal(std::string(901, 'x')).has_value());
  // Tabs, quotes, colons and angle brackets are allowed in header text, though an address may not
  // hold them.
  EXPECT_FALSE(HeaderTextRefusal("Disk\tfull: device \"a\" <1>").has_value());
}

TEST(EventMail, TheMessageHoldsTheHeadersOnceAndItsTextCannotEndTheData) {
  // A line holding only "." ends the DATA command, so a leading dot is doubled: "." becomes ".."
  // and ".." becomes "...". The lone LF and the lone CR each turn into a full line end, which
  // splits the bare text into three lines.
  const std::string body = "first\r\n\r\n.second begins with a dot\r\n.\r\nbare\nline\rends\r\n..";
  const std::string message = ComposeMessage(MailWithBody(body), "Tue, 29 Dec 2026 23:16:33 +0000", "abc", "node.test");
  const std::vector<std::string> lines = MessageLines(message);
  // Fatal, because the checks below index into the lines.
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[0], "Date: Tue, 29 Dec 2026 23:16:33 +0000");
  EXPECT_EQ(lines[1], "From: san@storage.test");
  EXPECT_EQ(lines[2], "To: ops@storage.test,");
  // The leading space marks this line as a continuation of the To header; without it the line
  // would be read as a new header.
  EXPECT_EQ(lines[3], " audit@storage.test");
  EXPECT_EQ(lines[4], "Subject: Event notification");
  EXPECT_EQ(lines[5], "Message-ID: <abc@node.test>");
  EXPECT_EQ(BodyLines(message), (std::vector<std::string>{"first", "", "..second begins with a dot", "..", "bare", "line",
                                                          "ends", "..."}));
}

TEST(EventMail, AHugeEventTextIsCutToLinesTheProtocolTakesAndABoundedBody) {
  // One line of 200 KiB of two-byte characters, with a dot at a cut.
  std::string huge;
  while (huge.size() < 200 * 1024) huge += "\xc3\xa9";
  // Bytes 996 and 997 are one whole two-byte character, as characters start at even offsets, so
  // the text stays valid UTF-8. The dots lie next to the 998-byte line limit, where doubling a dot
  // could push a line over it.
  huge[996] = '.';
  huge[997] = '.';
  const std::string message = ComposeMessage(MailWithBody(huge), "d", "id", "node.test");
  std::size_t body_bytes = 0;
  for (const std::string& line : BodyLines(message)) {
    EXPECT_LE(line.size(), 998u);
    // No piece starts in the middle of a character.
    if (!line.empty()) {
      // UTF-8 continuation bytes have the top bits 10: 0xA9 & 0xC0 is 0x80, which fails here,
      // while the lead byte 0xC3 gives 0xC0 and passes.
      EXPECT_NE(static_cast<unsigned char>(line[0]) & 0xC0, 0x80u) << line.substr(0, 8);
    }
    body_bytes += line.size();
  }
  EXPECT_LE(body_bytes, 64u * 1024 + 100);
  // The lower bound shows that the text is cut near 64 KiB and not dropped altogether.
  EXPECT_GE(body_bytes, 60u * 1024);
  EXPECT_LT(message.size(), 80u * 1024);
}

TEST(EventMail, ASubjectThatIsNotPlainAsciiIsEncodedWordsOnFoldedLines) {
  std::string subject = "Ger\xc3\xa4t ";
  while (subject.size() < 120) subject += "\xe2\x82\xac";  // euro signs, three bytes each
  // The subject is 121 bytes: 7 for the first word and its space, then 38 euro signs. Base64 makes
  // 164 characters of that, so it cannot fit on one line of 76.
  const std::string message = ComposeMessage(MailWithBody("x", subject), "d", "id", "node.test");
  const std::vector<std::string> lines = MessageLines(message);
  std::string decoded;
  bool in_subject = false;
  for (const std::string& line : lines) {
    if (line.rfind("Subject: ", 0) == 0) {
      in_subject = true;
    } else if (in_subject && (line.empty() || line[0] != ' ')) {
      // The first line without a leading space is the next header, so the subject ends there.
      break;
    }
    if (!in_subject) continue;
    EXPECT_LE(line.size(), 76u) << line;
    const std::size_t start = line.find("=?UTF-8?B?");
    ASSERT_NE(start, std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - 2), "?=");
    // The opening mark is 10 characters and the closing "?=" is 2, so the Base64 text starts at
    // start + 10 and is 12 shorter than the rest of the line.
    const auto bytes = os::Base64Decode(line.substr(start + 10, line.size() - start - 12));
    ASSERT_TRUE(bytes) << line;
    const std::string word(bytes->begin(), bytes->end());
    // Each word is whole UTF-8: it neither begins nor ends inside a character.
    EXPECT_NE(static_cast<unsigned char>(word.front()) & 0xC0, 0x80u) << line;
    decoded += word;
  }
  // The words are joined without the folding spaces, as a mail reader does between neighbouring
  // encoded words, so the subject's own space must be inside a word.
  EXPECT_EQ(decoded, subject);
}

TEST(EventMail, TheDateIsInTheMailForm) {
  EXPECT_EQ(MailDate(0), "Thu, 01 Jan 1970 00:00:00 +0000");
  // 1798586193 is 20816 whole days and 83793 seconds, which is 23:16:33. Day 0 was a Thursday and
  // 20816 leaves 5 when divided by 7, hence Tuesday.
  EXPECT_EQ(MailDate(1798586193), "Tue, 29 Dec 2026 23:16:33 +0000");
}

}  // namespace
}  // namespace storage_service::control
