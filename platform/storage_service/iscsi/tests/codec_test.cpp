// The engine's pure pieces: digests, text keys, CHAP values, LUN addressing, the command
// window and the target's own SCSI answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/storage_service/iscsi/chap.h"
#include "platform/storage_service/iscsi/command_window.h"
#include "platform/storage_service/iscsi/crc32c.h"
#include "platform/storage_service/iscsi/target_commands.h"
#include "platform/storage_service/iscsi/text_keys.h"

namespace storage_service::iscsi {
namespace {

std::span<const uint8_t> Bytes(const std::string& text) {
  return std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(Crc32cTest, MatchesTheProtocolsKnownVectors) {
  // Test vectors of the iSCSI digest (32 bytes each).
  std::vector<uint8_t> zeros(32, 0), ones(32, 0xff), ascending(32), descending(32);
  for (int i = 0; i < 32; ++i) {
    ascending[i] = uint8_t(i);
    descending[i] = uint8_t(31 - i);
  }
  EXPECT_EQ(Crc32c(zeros.data(), zeros.size()), 0x8a9136aau);
  EXPECT_EQ(Crc32c(ones.data(), ones.size()), 0x62a8ab43u);
  EXPECT_EQ(Crc32c(ascending.data(), ascending.size()), 0x46dd794eu);
  EXPECT_EQ(Crc32c(descending.data(), descending.size()), 0x113fdb5cu);
  // Piecewise updates give the same digest as one pass, across the 8-byte steps.
  uint32_t state = Crc32cUpdate(kCrc32cInitial, ascending.data(), 3);
  state = Crc32cUpdate(state, ascending.data() + 3, 29);
  EXPECT_EQ(Crc32cFinal(state), 0x46dd794eu);
}

TEST(TextKeysTest, ParsesPairsAndRefusesMalformedText) {
  struct Case {
    std::string text;
    bool valid;
    std::vector<std::pair<std::string, std::string>> pairs;
  };
  const Case cases[] = {
      {std::string("A=1\0B=two\0", 10), true, {{"A", "1"}, {"B", "two"}}},
      {std::string("A=\0\0\0", 5), true, {{"A", ""}}},            // empty value, padding
      {"A=1", true, {{"A", "1"}}},                                 // no final NUL
      {std::string("X=a=b\0", 6), true, {{"X", "a=b"}}},           // '=' inside the value
      {std::string("NoEquals\0", 9), false, {}},
      {std::string("=value\0", 7), false, {}},
      {std::string(64, 'K') + "=v", false, {}},                    // name too long
      {"X-a.b_c+d@e=1", true, {{"X-a.b_c+d@e", "1"}}},             // every name character
      {std::string("Evil\nForged=1\0", 15), false, {}},           // a line break in the name
      {"Two Words=1", false, {}},
      {"K=" + std::string(8193, 'v'), false, {}},                  // value too long
  };
  for (const Case& c : cases) {
    std::vector<TextKey> keys;
    EXPECT_EQ(ParseTextKeys(Bytes(c.text), &keys), c.valid) << c.text;
    if (!c.valid) continue;
    ASSERT_EQ(keys.size(), c.pairs.size()) << c.text;
    for (size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(keys[i].name, c.pairs[i].first);
      EXPECT_EQ(keys[i].value, c.pairs[i].second);
    }
  }
}

TEST(ChapTest, DecodesHexAndBase64AndRefusesTheRest) {
  struct Case {
    std::string text;
    std::optional<std::vector<uint8_t>> bytes;
  };
  const Case cases[] = {
      {"0x0102ff", std::vector<uint8_t>{0x01, 0x02, 0xff}},
      {"0X1", std::vector<uint8_t>{0x01}},                  // odd digit count
      {"0bAQL/", std::vector<uint8_t>{0x01, 0x02, 0xff}},
      {"0bAQ==", std::vector<uint8_t>{0x01}},
      {"0x", std::nullopt},
      {"0xzz", std::nullopt},
      {"1234", std::nullopt},
      {"0b*", std::nullopt},
      {"0x" + std::string(2 * kChapMaxValueLength + 2, 'a'), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeChapValue(c.text), c.bytes) << c.text;
  EXPECT_EQ(EncodeChapHex(std::vector<uint8_t>{0x00, 0xab}), "0x00ab");
}

TEST(ChapTest, ResponseIsMd5OfIdentifierSecretAndChallenge) {
  // MD5(0x01 "secret" 0x02 0x03), computed independently.
  const std::vector<uint8_t> challenge{0x02, 0x03};
  std::optional<ChapDigest> digest = ChapResponse(1, "secret", challenge);
  ASSERT_TRUE(digest);
  EXPECT_EQ(EncodeChapHex(*digest), "0xf506c24f35d1c70e450edb8fdf933478");
  std::optional<ChapChallenge> first = MakeChapChallenge(), second = MakeChapChallenge();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->challenge, second->challenge);
}

TEST(LunAddressingTest, DecodesPeripheralAndFlatFormsOnly) {
  struct Case {
    std::array<uint8_t, 8> field;
    std::optional<uint64_t> lun;
  };
  const Case cases[] = {
      {{0x00, 0x00}, 0},
      {{0x00, 0x05}, 5},
      {{0x40, 0x01}, 1},           // flat addressing of LUN 1
      {{0x7f, 0xff}, 16383},
      {{0x01, 0x00}, std::nullopt},  // peripheral with a bus number
      {{0x00, 0x01, 0x00, 0x02}, std::nullopt},  // a second level
      {{0xc0, 0x00}, std::nullopt},  // extended addressing
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeLun(c.field.data()), c.lun);
  for (uint64_t lun : {0ull, 255ull, 256ull, 16383ull}) {
    uint8_t field[8];
    Store64(field, EncodeLun(lun));
    EXPECT_EQ(DecodeLun(field), lun);
  }
}

TEST(CommandWindowTest, AdmitsWithinTheWindowAndNeverShrinksMaxCmdSn) {
  CommandWindow window(4);
  window.Reset(0xfffffffe);  // numbering wraps inside the window
  uint8_t header[kBhsLength] = {};
  auto max_cmd_sn = [&] {
    window.Stamp(header);
    return Load32(header + numbering::kMaxCmdSn);
  };
  EXPECT_EQ(max_cmd_sn(), 0x00000001u);
  EXPECT_EQ(window.Classify(0xfffffffe), CommandWindow::Position::kExpected);
  EXPECT_EQ(window.Classify(0x00000001), CommandWindow::Position::kAhead);
  EXPECT_EQ(window.Classify(0x00000002), CommandWindow::Position::kOutside);  // too high
  EXPECT_EQ(window.Classify(0xfffffffd), CommandWindow::Position::kOutside);  // too low
  window.Advance(true);  // one command in flight: the window moves, its end stays
  EXPECT_EQ(window.expected(), 0xffffffffu);
  EXPECT_EQ(max_cmd_sn(), 0x00000001u);
  window.Release();      // completed: the end moves on
  EXPECT_EQ(max_cmd_sn(), 0x00000002u);
}

TEST(TargetCommandsTest, ReportLunsListsAscendingAndChecksItsCdb) {
  auto cdb = [](uint8_t select, uint32_t allocation) {
    std::vector<uint8_t> bytes(12, 0);
    bytes[0] = kOpReportLuns;
    bytes[2] = select;
    Store32(&bytes[6], allocation);
    return bytes;
  };
  TargetAnswer answer = ReportLuns(cdb(0, 64), {300, 0, 7});
  ASSERT_EQ(answer.status, 0);
  ASSERT_EQ(answer.data.size(), 8u + 3 * 8);
  EXPECT_EQ(Load32(answer.data.data()), 24u);
  EXPECT_EQ(Load64(&answer.data[8]), EncodeLun(0));
  EXPECT_EQ(Load64(&answer.data[16]), EncodeLun(7));
  EXPECT_EQ(Load64(&answer.data[24]), EncodeLun(300));
  // The list length tells the whole list even when the allocation cuts it.
  answer = ReportLuns(cdb(0, 16), {0, 1, 2});
  EXPECT_EQ(answer.data.size(), 16u);
  EXPECT_EQ(answer.transfer_length, 16u);
  EXPECT_EQ(Load32(answer.data.data()), 24u);
  for (const auto& refused : {cdb(3, 64), cdb(0, 15)}) {
    answer = ReportLuns(refused, {0});
    EXPECT_EQ(answer.status, 0x02);
    EXPECT_EQ(answer.sense[12], 0x24);  // INVALID FIELD IN CDB
  }
}

TEST(TargetCommandsTest, UnmappedLunAnswersInquiryWithQualifierThree) {
  const std::vector<uint8_t> inquiry{0x12, 0, 0, 0, 96, 0};
  TargetAnswer answer = AnswerUnmappedLun(inquiry);
  ASSERT_EQ(answer.status, 0);
  ASSERT_EQ(answer.data.size(), 36u);
  EXPECT_EQ(answer.data[0], 0x7f);
  const std::vector<uint8_t> read10{0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  const std::vector<uint8_t> vpd{0x12, 1, 0x80, 0, 96, 0};
  for (const auto& refused : {read10, vpd}) {
    answer = AnswerUnmappedLun(refused);
    EXPECT_EQ(answer.status, 0x02);
    EXPECT_EQ(answer.sense[2], 0x05);   // ILLEGAL REQUEST
    EXPECT_EQ(answer.sense[12], 0x25);  // LOGICAL UNIT NOT SUPPORTED
  }
}

}  // namespace
}  // namespace storage_service::iscsi
