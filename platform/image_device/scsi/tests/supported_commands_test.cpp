/*
 * Checks the answers to REPORT SUPPORTED OPERATION CODES, both the full list and the form for one
 * command. Rsoc builds the CDB, and ReportSupportedOpcodes returns either data or the number of
 * the CDB byte it refuses. The full list is compared with ReportedCommands, the table that joins
 * the executor's commands and the reservation commands.
 */
#include "platform/image_device/scsi/supported_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/image_device/scsi/block_cdb.h"

namespace image_device {
namespace {

// The low three bits of options choose the reporting form and 0x80 asks for timeouts. Bytes 6 to 9
// hold the allocation length, 0x1000 or 4096 bytes.
std::vector<uint8_t> Rsoc(uint8_t options, uint8_t opcode = 0, uint16_t service_action = 0) {
  return {kMaintenanceIn, kReportSupportedOpcodes, options, opcode,
          uint8_t(service_action >> 8), uint8_t(service_action), 0, 0, 0x10, 0, 0, 0};
}

TEST(SupportedCommandsTest, AllCommandsListEveryEntryWithOrWithoutTimeouts) {
  const size_t count = ReportedCommands().size();
  for (bool timeouts : {false, true}) {
    auto answer = ReportSupportedOpcodes(Rsoc(timeouts ? 0x80 : 0x00));
    ASSERT_FALSE(answer.refused_byte);
    // A descriptor is 8 bytes, and a timeouts descriptor adds 12. The same stride walks the list
    // below, so a wrong value would read fields from the middle of entries.
    const size_t per = 8 + (timeouts ? 12 : 0);
    ASSERT_EQ(answer.data.size(), 4 + count * per);
    EXPECT_EQ(ReadBigEndian(answer.data, 0, 4), count * per);
    // READ CAPACITY(16) and GET LBA STATUS are listed with their service actions.
    std::vector<uint16_t> actions;
    for (size_t at = 4; at < answer.data.size(); at += per) {
      if (answer.data[at] == 0x9E) {
        actions.push_back(uint16_t(ReadBigEndian(answer.data, at + 2, 2)));
        EXPECT_EQ(answer.data[at + 5] & 0x01, 0x01) << "SERVACTV";
        EXPECT_EQ(ReadBigEndian(answer.data, at + 6, 2), 16u);
      }
      EXPECT_EQ((answer.data[at + 5] & 0x02) != 0, timeouts) << "CTDP";
    }
    EXPECT_EQ(actions, (std::vector<uint16_t>{0x10, 0x12}));
  }
}

// The reservation commands the unit's reservations answer are reported with the executor's, in
// order: RESERVE and RELEASE, and each service action of PERSISTENT RESERVE IN and OUT.
TEST(SupportedCommandsTest, TheReservationCommandsAreReportedBesideTheExecutorsCommands) {
  // Pairs compare by operation code first, then by service action; a command without an action
  // counts as 0.
  std::vector<std::pair<uint8_t, uint16_t>> listed;
  for (const SupportedCommand& command : ReportedCommands()) {
    listed.emplace_back(command.opcode, command.service_action.value_or(0));
  }
  EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
  EXPECT_EQ(ReportedCommands().size(), SupportedCommands().size() + 4 + 4 + 7);
  for (uint8_t opcode : {0x16, 0x17, 0x56, 0x57}) {
    // Support value 3 means supported as the standard describes, 1 not supported. Option 1 asks by
    // code alone, which fits these four because they have no service actions.
    EXPECT_EQ(ReportSupportedOpcodes(Rsoc(1, opcode)).data[1] & 0x07, 3) << int(opcode);
  }
  EXPECT_EQ(ReportSupportedOpcodes(Rsoc(2, 0x5E, 0x03)).data[1] & 0x07, 3);  // READ FULL STATUS
  EXPECT_EQ(ReportSupportedOpcodes(Rsoc(2, 0x5F, 0x06)).data[1] & 0x07, 3);  // REGISTER AND IGNORE
  EXPECT_EQ(ReportSupportedOpcodes(Rsoc(2, 0x5F, 0x07)).data[1] & 0x07, 1);  // REGISTER AND MOVE
  EXPECT_EQ(ReportSupportedOpcodes(Rsoc(2, 0x5F, 0xFFFF)).data[1] & 0x07, 1);
}

TEST(SupportedCommandsTest, OneCommandByTheReportingOptions) {
  // A refusal names byte 2, which holds the reporting options, when the option does not suit the
  // code. Such rows have support 0 as a filler that is not compared.
  struct Case {
    const char* what;
    std::vector<uint8_t> cdb;
    std::optional<uint16_t> refused_byte;
    uint8_t support;  // low three bits of byte 1
  } cases[] = {
      {"READ(10) by code", Rsoc(1, 0x28), std::nullopt, 3},
      {"a code with service actions by code alone", Rsoc(1, 0x9E), 2, 0},
      {"READ CAPACITY(16) by code and action", Rsoc(2, 0x9E, 0x10), std::nullopt, 3},
      {"an unknown service action", Rsoc(2, 0x9E, 0x11), std::nullopt, 1},
      {"a code without service actions by action", Rsoc(2, 0x28, 0), 2, 0},
      {"option 3 ignores the action of a plain code", Rsoc(3, 0x28, 0x55), std::nullopt, 3},
      {"an unknown code", Rsoc(1, 0xC5), std::nullopt, 1},
      {"reserved reporting options", Rsoc(5, 0x28), 2, 0},
  };
  for (const Case& c : cases) {
    auto answer = ReportSupportedOpcodes(c.cdb);
    EXPECT_EQ(answer.refused_byte, c.refused_byte) << c.what;
    if (!c.refused_byte) {
      ASSERT_GE(answer.data.size(), 4u) << c.what;
      EXPECT_EQ(answer.data[1] & 0x07, c.support) << c.what;
    }
  }
  // DPO and FUA of READ(10) are evaluated, as MODE SENSE's DPOFUA says.
  auto read10 = ReportSupportedOpcodes(Rsoc(1, 0x28));
  // In the one-command form bytes 2 and 3 give the CDB size and the usage map starts at byte 4.
  // The map's first byte is the operation code itself, so byte 5 is the mask for CDB byte 1, where
  // 0x10 is DPO and 0x08 is FUA.
  ASSERT_EQ(ReadBigEndian(read10.data, 2, 2), 10u);
  EXPECT_EQ(read10.data[4], 0x28);
  EXPECT_EQ(read10.data[5] & 0x18, 0x18);
}

}  // namespace
}  // namespace image_device
