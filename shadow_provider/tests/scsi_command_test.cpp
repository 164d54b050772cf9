// The vendor command blocks and pass-through requests as they leave the provider, and the
// reading of a refused command's sense data with its log lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/wire/vss/vss_command.h"
#include "shadow_provider/in_band/scsi_command.h"
#include "shadow_provider/tests/log_lines.h"

namespace {

// All 16 bytes are copied, padding included, so a case also fails on a stray byte behind the
// fields it names.
std::vector<uint8_t> Cdb(const snapwright::ScsiRequest& request) {
  return {request.header.Cdb, request.header.Cdb + 16};
}

TEST(VendorCommandTest, TheThreeCommandsCarryTheSignatureAndTheirFields) {
  uint32_t status = 0;
  // The signature is split with its lowest byte first, the order in which the blocks hold it at
  // bytes 2 to 5.
  const uint8_t s0 = vss_protocol::kVssSignature & 0xFF, s1 = (vss_protocol::kVssSignature >> 8) & 0xFF,
                s2 = (vss_protocol::kVssSignature >> 16) & 0xFF, s3 = vss_protocol::kVssSignature >> 24;
  // Each row gives the whole block: 0xF1, the command, the signature, then the arguments. Numbers
  // go out lowest byte first, so the signal's 0x11223344 stands as 44 33 22 11 from byte 8.
  const struct {
    const char* name;
    snapwright::ScsiRequest request;
    std::vector<uint8_t> cdb;
    uint32_t data_length;
  } cases[] = {
      {"signal", snapwright::SignalRequest(2, 0x11223344),
       {0xF1, 0x01, s0, s1, s2, s3, 2, 0, 0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0}, 0},
      {"prepare", snapwright::PrepareRequest(3, &status), {0xF1, 0x0E, s0, s1, s2, s3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 4},
      {"probe", snapwright::ProbeRequest(), {0xF1, 0x05, s0, s1, s2, s3, 0, 0, 0x20, 0x03, 0, 0, 0, 0, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Cdb(c.request), c.cdb);
    const initiator::ScsiPassThroughRequest& h = c.request.header;
    EXPECT_EQ(h.Length, 56);
    // The OR of the three is zero exactly when each of them is zero.
    EXPECT_EQ(h.PathId | h.TargetId | h.Lun, 0);
    EXPECT_EQ(h.CdbLength, 16);
    EXPECT_EQ(h.SenseInfoLength, 18);
    // The sense area starts at 56, directly behind a header whose Length is 56.
    EXPECT_EQ(h.SenseInfoOffset, 56u);
    EXPECT_EQ(h.DataIn, 2);
    EXPECT_EQ(h.TimeOutValue, 5u);
    EXPECT_EQ(h.DataTransferLength, c.data_length);
    // The prepare request points at the caller's own variable and not at a copy, so `status` has
    // to outlive the request.
    EXPECT_EQ(h.DataBuffer, c.data_length ? static_cast<void*>(&status) : nullptr);
  }
}

// A later field overrides an earlier one: code 4 alone gives 21, and with qualifier 7 it gives
// 170. Key 0x1B is read as 0x0B, its low four bits. When no field matches, the result is 31.
TEST(SenseToStatusTest, TheLastFieldThatMatchesDecides) {
  // The zone and the manual clock fix the time stamp, so the whole log text can be compared
  // exactly.
  setenv("TZ", "UTC", 1);
  tzset();
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  const struct {
    uint8_t key, code, qualifier;
    os::ErrorCode status;
    const char* key_text;
    const char* code_text;
    const char* qualifier_text;
  } cases[] = {
      {5, 0x20, 0, 22, "SCSI_SENSE_ILLEGAL_REQUEST", "SCSI_ADSENSE_ILLEGAL_COMMAND",
       "-ADDITIONAL SENSE CODE QUALIFIER WAS NOT PARSED-"},
      {2, 4, 7, 170, "-SENSE KEY WAS NOT PARSED-", "SCSI_ADSENSE_LUN_NOT_READY", "SCSI_SENSEQ_OPERATION_IN_PROGRESS"},
      {2, 4, 0, 21, "-SENSE KEY WAS NOT PARSED-", "SCSI_ADSENSE_LUN_NOT_READY",
       "-ADDITIONAL SENSE CODE QUALIFIER WAS NOT PARSED-"},
      {0x1B, 0x47, 0, 1235, "SCSI_SENSE_ABORTED_COMMAND", "-ADDITIONAL SENSE CODE WAS NOT PARSED-",
       "-ADDITIONAL SENSE CODE QUALIFIER WAS NOT PARSED-"},
      {3, 0x11, 0, 31, "-SENSE KEY WAS NOT PARSED-", "-ADDITIONAL SENSE CODE WAS NOT PARSED-",
       "-ADDITIONAL SENSE CODE QUALIFIER WAS NOT PARSED-"},
  };
  for (const auto& c : cases) {
    // The bytes not set here stay zero. The key is read from byte 2, the code from byte 12 and the
    // qualifier from byte 13.
    uint8_t sense[18] = {0x70};
    sense[2] = c.key;
    sense[12] = c.code;
    sense[13] = c.qualifier;
    test_support::StderrCapture capture;
    EXPECT_EQ(snapwright::ScsiSenseToStatus(sense), c.status) << int(c.key);
    std::string expected;
    // A field is logged in three pieces: its label, its text and a lone newline.
    for (const std::string& line : {std::string("iSCSI Command Error: SenseKey = "), std::string(c.key_text),
                                   std::string("\n"), std::string("iSCSI Command Error: AdditionalSenseCode = "),
                                   std::string(c.code_text), std::string("\n"),
                                   std::string("iSCSI Command Error: AdditionalSenseCodeQualifier = "),
                                   std::string(c.qualifier_text), std::string("\n")}) {
      // A piece without a newline of its own gets CR LF from the log; the lone newline gets
      // nothing more.
      const std::string end = line.ends_with('\n') ? "" : "\r\n";
      // Each piece is expected twice, first with the date and time and then without.
      expected += " 1/ 1  0:00:00 prov: " + line + end + "prov: " + line + end;
    }
    EXPECT_EQ(capture.Text(), expected) << int(c.key);
  }
  unsetenv("TZ");
}

}  // namespace
