// The remote command's byte layout: records by the given size and within the bytes sent, the
// host field read inside its 128 bytes.
#include "console/shell/remote_command.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

void PutUint32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A record of `host` (UTF-16, zero-filled; `units` code units of 'x' instead when given).
void PutRecord(std::vector<uint8_t>& out, const std::u16string& host, int32_t port) {
  std::vector<uint8_t> field(RemoteCommand::kHostFieldSize, 0);
  for (std::size_t i = 0; i < host.size() && 2 * i + 1 < field.size(); ++i) {
    field[2 * i] = static_cast<uint8_t>(host[i] & 0xFF);
    field[2 * i + 1] = static_cast<uint8_t>(host[i] >> 8);
  }
  out.insert(out.end(), field.begin(), field.end());
  PutUint32(out, static_cast<uint32_t>(port));
}

std::vector<uint8_t> Command(uint32_t command, uint32_t size) {
  std::vector<uint8_t> bytes;
  PutUint32(bytes, command);
  PutUint32(bytes, size);
  return bytes;
}

TEST(RemoteCommand, GivesOneRecordPer132BytesOfTheGivenSize) {
  struct Case {
    uint32_t size;
    std::size_t records_sent;
    std::size_t expected;
  } const cases[] = {
      {131, 1, 0}, {132, 1, 1}, {263, 2, 1}, {264, 2, 2},
      // A size beyond the bytes sent gives only the records that are there.
      {264, 1, 1}, {0xFFFFFFFF, 2, 2}, {0, 2, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = Command(RemoteCommand::kAddServers, c.size);
    for (std::size_t i = 0; i < c.records_sent; ++i) PutRecord(bytes, u"10.0.0.5", 3261 + static_cast<int32_t>(i));
    const std::optional<RemoteCommand> command = ParseRemoteCommand(bytes);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->size, c.size);
    EXPECT_EQ(command->records.size(), c.expected) << "size " << c.size << ", " << c.records_sent << " sent";
  }
}

TEST(RemoteCommand, ReadsTheFieldsOfEachRecord) {
  std::vector<uint8_t> bytes = Command(7, 3 * 132);
  PutRecord(bytes, u"storage-01", 3261);
  PutRecord(bytes, u"", -1);
  PutRecord(bytes, u"r\u00e9seau", 70000);
  const std::optional<RemoteCommand> command = ParseRemoteCommand(bytes);
  ASSERT_TRUE(command);
  EXPECT_EQ(command->command, 7u);
  ASSERT_EQ(command->records.size(), 3u);
  EXPECT_EQ(command->records[0].host, "storage-01");
  EXPECT_EQ(command->records[0].port, 3261);
  EXPECT_EQ(command->records[1].host, "");
  EXPECT_EQ(command->records[1].port, -1);
  EXPECT_EQ(command->records[2].host, "r\xc3\xa9seau");
  EXPECT_EQ(command->records[2].port, 70000);
}

TEST(RemoteCommand, AHostWithoutTerminatorEndsAtItsField) {
  std::vector<uint8_t> bytes = Command(0, 132);
  PutRecord(bytes, std::u16string(64, u'a'), 3261);  // 128 bytes, no zero
  const std::optional<RemoteCommand> command = ParseRemoteCommand(bytes);
  ASSERT_TRUE(command);
  ASSERT_EQ(command->records.size(), 1u);
  EXPECT_EQ(command->records[0].host, std::string(64, 'a')) << "the port's bytes are not part of the host";
  EXPECT_EQ(command->records[0].port, 3261);
}

TEST(RemoteCommand, BytesTooShortForTheHeaderGiveNoCommand) {
  for (std::size_t size = 0; size < RemoteCommand::kHeaderSize; ++size) {
    const std::vector<uint8_t> bytes(size, 0);
    EXPECT_FALSE(ParseRemoteCommand(bytes)) << size;
  }
  // Unpaired surrogates become U+FFFD instead of failing the record.
  std::vector<uint8_t> bytes = Command(0, 132);
  PutRecord(bytes, std::u16string(1, static_cast<char16_t>(0xD800)), 1);
  EXPECT_EQ(ParseRemoteCommand(bytes)->records.at(0).host, "\xef\xbf\xbd");
}

// The host is saved in the configuration file: a character that file cannot hold (a control
// character, U+FFFE, U+FFFF) would make the whole file unreadable at the next start, so it
// becomes U+FFFD too; tab and the characters around the excluded ones stay.
TEST(RemoteCommand, CharactersTheConfigurationCannotHoldBecomeReplacements) {
  struct Case {
    std::u16string host;
    std::string expected;
  } const cases[] = {
      {u"a\x0001" u"b", "a\xef\xbf\xbd" "b"},
      {u"\x001f", "\xef\xbf\xbd"},
      {u"\xfffe", "\xef\xbf\xbd"},
      {u"\xffff", "\xef\xbf\xbd"},
      {u"\t", "\t"},
      {u"\xfffd\xd7ff\xe000", "\xef\xbf\xbd\xed\x9f\xbf\xee\x80\x80"},
      {u"\x202e.host", "\xe2\x80\xae.host"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = Command(0, 132);
    PutRecord(bytes, c.host, 1);
    EXPECT_EQ(ParseRemoteCommand(bytes)->records.at(0).host, c.expected) << c.expected;
  }
}

}  // namespace
