// The payloads the facade sends, byte by byte at their offsets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/backup/client/facade/request_records.h"

namespace {

using namespace backup_requests;

// True when every byte outside [from, to) of the ranges is zero.
template <class Record>
bool ZeroOutside(const Record& record, std::initializer_list<std::pair<std::size_t, std::size_t>> kept) {
  // Scans the whole record, so a stray byte before, between or after the kept ranges is caught; an
  // empty list asks for all zeros. Each range is half-open: {96, 101} spares bytes 96 to 100.
  for (std::size_t i = 0; i < Record::kSize; ++i) {
    bool inside = false;
    for (const auto& [from, to] : kept) inside = inside || (i >= from && i < to);
    if (!inside && record.bytes[i] != 0) return false;
  }
  return true;
}

TEST(BackupTransportRequests, TheConnectTextFollowsAZeroWordWithItsNul) {
  const std::vector<uint8_t> request = ConnectRequest("10.0.0.5:3261");
  // 4 zero bytes, 13 characters and the NUL make 18. This is an ASSERT because the iterator
  // arithmetic below would run outside a shorter vector.
  ASSERT_EQ(request.size(), 18u);
  EXPECT_EQ(std::vector<uint8_t>(request.begin(), request.begin() + 4), std::vector<uint8_t>(4, 0));
  EXPECT_EQ(std::string(request.begin() + 4, request.end() - 1), "10.0.0.5:3261");
  EXPECT_EQ(request.back(), 0);
  EXPECT_EQ(ConnectRequest("").size(), 5u);
  EXPECT_EQ(WithoutBlanks(" 10.0. 0.5 "), "10.0.0.5");
}

TEST(BackupTransportRequests, LoginsArePlacedWhereTheServerReadsThemAndNothingElseIsSet) {
  const std::optional<ClientInfoRequest> info = ClientInfoRequest::Make("admin", "Secret1");
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->Text(96, 128), "admin");
  EXPECT_EQ(info->Text(224, 128), "Secret1");
  // Five bytes from 96 and seven from 224 hold the two texts; the rest, including the unused tail
  // of each 128-byte field, has to be zero.
  EXPECT_TRUE(ZeroOutside(*info, {{96, 101}, {224, 231}}));
  const std::optional<ConsoleLoginRequest> login = ConsoleLoginRequest::Make("operator", "pw");
  ASSERT_TRUE(login.has_value());
  EXPECT_EQ(login->Text(0, 128), "operator");
  EXPECT_EQ(login->Text(128, 128), "pw");
  EXPECT_TRUE(ZeroOutside(*login, {{0, 8}, {128, 130}}));
}

// A field of N bytes takes N - 1 characters, as one byte is kept for the NUL: 127 fit in 128, 63
// in 64, 15 in 16. A longer text gives no record at all rather than a cut one.
TEST(BackupTransportRequests, TextsThatDoNotFitWholeAreRefused) {
  struct Row {
    const char* what;
    bool made;
  };
  // The explicit length keeps all three bytes; built from the literal alone, the string would end
  // at the NUL as a plain "a".
  const std::string nul("a\0b", 3);
  // Refusals are negated here, so every row is true when the limits are kept.
  const Row rows[] = {
      {"a 127-byte login fits", ClientInfoRequest::Make(std::string(127, 'l'), "p").has_value()},
      {"a 128-byte password", !ClientInfoRequest::Make("l", std::string(128, 'p')).has_value()},
      {"a password holding a NUL", !ConsoleLoginRequest::Make("l", nul).has_value()},
      {"a 63-byte ESX name fits", EsxNameRequest::Make(std::string(63, 'e')).has_value()},
      {"a 64-byte ESX name", !EsxNameRequest::Make(std::string(64, 'e')).has_value()},
      {"a 15-byte ESX address fits", HostQueryRequest::Esx("255.255.255.255").has_value()},
      {"a 16-byte ESX address", !HostQueryRequest::Esx("255.255.255.2555").has_value()},
      {"a path that is no UTF-8", !ObjectPath("C:\\\xff").has_value()},
      {"a 32-byte target address", !AttachTargetRequest::Make(std::string(32, '1'), "t", "1").has_value()},
      {"a 512-byte target name", !AttachTargetRequest::Make("a", std::string(512, 't'), "1").has_value()},
      {"a port of 0", !AttachTargetRequest::Make("a", "t", "0").has_value()},
      {"a port that is no number", !AttachTargetRequest::Make("a", "t", "32x").has_value()},
  };
  for (const Row& row : rows) EXPECT_TRUE(row.made) << row.what;
}

TEST(BackupTransportRequests, HostQueriesPathsAndAttachments) {
  const HostQueryRequest hyperV = HostQueryRequest::HyperV(true);
  EXPECT_EQ(hyperV.U32(0), 1u);
  EXPECT_EQ(hyperV.U32(4), 1u);
  EXPECT_EQ(HostQueryRequest::HyperV(false).U32(4), 0u);
  // A little-endian word holding 1 sets only its lowest byte, hence the one-byte ranges.
  EXPECT_TRUE(ZeroOutside(hyperV, {{0, 1}, {4, 5}}));
  const std::optional<HostQueryRequest> esx = HostQueryRequest::Esx("10.0.0.7");
  ASSERT_TRUE(esx.has_value());
  EXPECT_EQ(esx->U32(0), 10u);
  EXPECT_EQ(esx->U32(4), 1u);
  EXPECT_EQ(esx->Text(12, 16), "10.0.0.7");

  EXPECT_EQ(*ObjectPath(""), std::vector<uint8_t>(2, 0));
  // C3 A9 is UTF-8 for U+00E9, which becomes the single UTF-16 unit E9 00; three units and a
  // two-byte terminator give 8 bytes.
  EXPECT_EQ(*ObjectPath("C:\xc3\xa9"), (std::vector<uint8_t>{'C', 0, ':', 0, 0xE9, 0, 0, 0}));

  const std::optional<AttachTargetRequest> attach =
      AttachTargetRequest::Make("192.168.1.2", "iqn.2026-12.local.lumivane:t", "3261");
  ASSERT_TRUE(attach.has_value());
  EXPECT_EQ(attach->Text(4, 32), "192.168.1.2");
  EXPECT_EQ(attach->Text(36, 512), "iqn.2026-12.local.lumivane:t");
  // The fields adjoin: 4 + 32 = 36 and 36 + 512 = 548, where the port stands as a number parsed
  // from its text.
  EXPECT_EQ(attach->U32(548), 3261u);
  EXPECT_EQ(ClientsSelector(2), (std::vector<uint8_t>{2, 0, 0, 0}));
}

}  // namespace
