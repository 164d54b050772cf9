// The framing of the partner commands by their byte examples, and the fixed-width records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mirror_plugin/link/iscsi_device.h"
#include "mirror_plugin/link/partner_requests.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/link/transport/session_checksum.h"

namespace duplane {
namespace {

std::vector<uint8_t> Cdb(const initiator::ScsiPassThroughRequest& request) {
  return {request.Cdb, request.Cdb + 16};
}

TEST(PartnerFramingTest, ControlCommandCarriesVersionAndParameterLittleEndian) {
  uint8_t buffer[8] = {};
  const auto request = MakeControlRequest(5, 0x21, 0x0102, 0x1122334455667788ull, buffer, 8, true);
  EXPECT_EQ(Cdb(request), (std::vector<uint8_t>{0xF3, 0x21, 0x02, 0x01, 0, 0, 0x88, 0x77, 0x66,
                                                0x55, 0x44, 0x33, 0x22, 0x11, 0, 0}));
  EXPECT_EQ(request.CdbLength, 16);
  EXPECT_EQ(request.SenseInfoLength, 18);
  EXPECT_EQ(request.SenseInfoOffset, 56u);
  EXPECT_EQ(request.Length, 56);
  EXPECT_EQ(request.Lun, 5);
  EXPECT_EQ(request.TimeOutValue, 0u);
  EXPECT_EQ(request.DataTransferLength, 8u);
  EXPECT_EQ(request.DataBuffer, buffer);
}

TEST(PartnerFramingTest, ControlCommandDataPhase) {
  uint8_t buffer[4] = {};
  struct Case {
    uint8_t* buffer;
    uint32_t length;
    bool to_partner;
    uint8_t data_in;
    uint32_t transfer;
  };
  for (const Case& c :
       {Case{buffer, 4, true, initiator::kDataOut, 4},
        Case{buffer, 4, false, initiator::kDataIn, 4}, Case{buffer, 0, true, initiator::kNoData, 0},
        Case{nullptr, 7, false, initiator::kNoData, 0}}) {
    const auto request = MakeControlRequest(0, 1, 0, 0, c.buffer, c.length, c.to_partner);
    EXPECT_EQ(request.DataIn, c.data_in) << c.length << c.to_partner;
    EXPECT_EQ(request.DataTransferLength, c.transfer);
  }
}

TEST(PartnerFramingTest, DataWriteCarriesSectorAndCountBigEndianAndTypeLowByte) {
  uint8_t buffer[16 * 512] = {};
  const auto request = MakeWriteRequest(2, 0x0102030405060708ull, 16, buffer, sizeof(buffer), 259);
  EXPECT_EQ(Cdb(request),
            (std::vector<uint8_t>{0xF2, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0x10, 3, 0}));
  EXPECT_EQ(request.DataIn, initiator::kDataOut);
  EXPECT_EQ(request.DataTransferLength, sizeof(buffer));
  EXPECT_EQ(request.Lun, 2);
}

TEST(PartnerFramingTest, AStampedDataWriteCarriesItsStampAroundA48BitAddress) {
  uint8_t buffer[16 * 512] = {};
  const auto request =
      MakeWriteRequest(2, 0x010203040506ull, 16, buffer, sizeof(buffer), 1, 0xA1B2C3D4u);
  EXPECT_EQ(Cdb(request), (std::vector<uint8_t>{0xF2, 0xA1, 0xB2, 0xC3, 1, 2, 3, 4, 5, 6, 0, 0,
                                                0, 0x10, 0x81, 0xD4}));
  EXPECT_EQ(DecodePartnerWriteCdb(request.Cdb),
            (PartnerWriteCdb{0x010203040506ull, 16, 1, 0xA1B2C3D4u}));
}

TEST(PartnerFramingTest, WritesWithoutAStampDecodeAsOlderNodesSendThem) {
  struct Case {
    const char* what;
    PartnerWriteCdb sent;
    PartnerWriteCdb read;
  };
  for (const Case& c : {
           Case{"no stamp", {0x0102030405060708ull, 16, 3, 0}, {0x0102030405060708ull, 16, 3, 0}},
           // An address past 48 bits leaves no room: the write goes unstamped, unordered.
           Case{"an address past 48 bits", {uint64_t{1} << 48, 1, 1, 7}, {uint64_t{1} << 48, 1, 1, 0}},
           Case{"the synchronisation's copy", {5, 1, 2, 0}, {5, 1, 2, 0}},
           Case{"FUA", {9, 2, 1, 0, true}, {9, 2, 1, 0, true}},
           Case{"FUA with a stamp", {9, 2, 1, 77, true}, {9, 2, 1, 77, true}},
           Case{"FUA past 48 bits", {uint64_t{1} << 48, 1, 3, 7, true}, {uint64_t{1} << 48, 1, 3, 0, true}},
       }) {
    uint8_t cdb[16];
    EncodePartnerWriteCdb(c.sent, cdb);
    EXPECT_EQ(DecodePartnerWriteCdb(cdb), c.read) << c.what;
  }
}

TEST(PartnerFramingTest, FuaIsBitSixOfTheWriteTypeBesideTheStampsBit) {
  uint8_t cdb[16];
  EncodePartnerWriteCdb({9, 2, kPartnerWriteRetransmitted, 0, true}, cdb);
  EXPECT_EQ(cdb[14], 0x43);
  EXPECT_EQ(cdb[1], 0) << "byte 1 is the stamp's";
  EncodePartnerWriteCdb({9, 2, kPartnerWriteSynchronized, 0x01020304u, true}, cdb);
  EXPECT_EQ(cdb[14], 0xC1);
}

// A passed-on write names the node it entered by in bits 2-5 of the write type (priority + 1),
// beside FUA and the stamp's bit, and an UNMAP's in bits 32-35 of its parameter above the stamp;
// a priority past what four bits hold goes without (the passing node then stands as the origin).
TEST(PartnerFramingTest, APassedOnWriteOrUnmapNamesTheNodeItEnteredBy) {
  uint8_t cdb[16];
  EncodePartnerWriteCdb({9, 2, kPartnerWriteRetransmitted, 0x01020304u, true, PassedOnOrigin(2)},
                        cdb);
  EXPECT_EQ(cdb[14], 0x80 | 0x40 | 3 << 2 | 3);
  EXPECT_EQ(DecodePartnerWriteCdb(cdb),
            (PartnerWriteCdb{9, 2, kPartnerWriteRetransmitted, 0x01020304u, true, 3}));
  // A raw type byte with the origin's bits, as a resend passes it, reads the same.
  const initiator::ScsiPassThroughRequest request = MakeWriteRequest(
      0, 9, 2, nullptr, 1024, kPartnerWriteRetransmitted | PassedOnOrigin(0) << 2, 5);
  EXPECT_EQ(DecodePartnerWriteCdb(request.Cdb),
            (PartnerWriteCdb{9, 2, kPartnerWriteRetransmitted, 5, false, 1}));
  struct Row {
    uint32_t priority;
    uint8_t origin;
  };
  for (const Row row : {Row{0, 1}, Row{1, 2}, Row{14, 15}, Row{15, 0}, Row{31, 0}}) {
    EXPECT_EQ(PassedOnOrigin(row.priority), row.origin) << row.priority;
    if (row.origin != 0) {
      EXPECT_EQ(PriorityOfPassedOnOrigin(row.origin), row.priority);
    }
  }
  EXPECT_EQ(UnmapParameter(0xA1B2C3D4u, 3), 0x3A1B2C3D4ull);
  const UnmapStamp read = ReadUnmapParameter(0x3A1B2C3D4ull);
  EXPECT_EQ(read.stamp, 0xA1B2C3D4u);
  EXPECT_EQ(read.origin, 3);
  // An older node's plain stamp, and a parameter past the origin's bits (no node sends one:
  // unordered, as an oversized stamp was before).
  EXPECT_EQ(ReadUnmapParameter(77).stamp, 77u);
  EXPECT_EQ(ReadUnmapParameter(77).origin, 0);
  EXPECT_EQ(ReadUnmapParameter(uint64_t{1} << 40 | 77).stamp, 0u);
}

TEST(PartnerFramingTest, SessionChecksumExamples) {
  EXPECT_EQ(SessionChecksum("abc", ""), 0x9DD6);
  EXPECT_EQ(SessionChecksum("123456789", ""), 0x31C3);
  // The address continues the initiator name's bytes.
  EXPECT_EQ(SessionChecksum("1234", "56789"), 0x31C3);
}

TEST(SetBitUlongTest, SetsAndClearsWithinTheWordOnly) {
  uint32_t word = 0;
  EXPECT_EQ(SetBitUlong(&word, 31, true), 0u);
  EXPECT_EQ(word, 0x80000000u);
  EXPECT_EQ(SetBitUlong(&word, 0, true), 0u);
  EXPECT_EQ(SetBitUlong(&word, 31, false), 0u);
  EXPECT_EQ(word, 1u);
  EXPECT_EQ(SetBitUlong(&word, 32, true), 644u);
  EXPECT_EQ(SetBitUlong(&word, 0xFFFFFFFFu, false), 644u);
  EXPECT_EQ(word, 1u);
}

}  // namespace
}  // namespace duplane
