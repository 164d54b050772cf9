// What a pass-through request must hold before it is sent, and how an outcome is written back.
#include "platform/iscsi/common/scsi_exchange.h"

#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>

#include <cstring>
#include <functional>

#include <gtest/gtest.h>

namespace initiator {
namespace {

// One change to an otherwise filled-in request, and the verdict expected for it.
struct CheckCase {
  const char* description;
  std::function<void(ScsiPassThroughRequest&)> change;
  // Size of the whole record the caller passed, which may exceed the structure. It bounds the
  // sense area: offset 80 is accepted in a record of 100 bytes.
  size_t request_size;
  os::ErrorCode expected;
};

TEST(ScsiExchangeTest, ChecksWhatTheSenderControls) {
  uint8_t buffer[512];
  const CheckCase cases[] = {
      {"a read with its buffer", [&](auto& r) { r.DataBuffer = buffer; }, kPassThroughRequestSize,
       os::kErrorSuccess},
      {"no CDB", [&](auto& r) { r.CdbLength = 0; }, kPassThroughRequestSize, os::kErrorInvalidParameter},
      {"a CDB longer than 16", [&](auto& r) { r.CdbLength = 17; }, kPassThroughRequestSize,
       os::kErrorInvalidParameter},
      {"an unknown direction", [&](auto& r) { r.DataIn = 3; }, kPassThroughRequestSize,
       os::kErrorInvalidParameter},
      {"data without a buffer", [&](auto& r) { r.DataBuffer = nullptr; }, kPassThroughRequestSize,
       os::kErrorInvalidParameter},
      {"no data needs no buffer", [&](auto& r) { r.DataIn = kNoData; r.DataBuffer = nullptr; },
       kPassThroughRequestSize, os::kErrorSuccess},
      {"sense beyond the request", [&](auto& r) { r.DataBuffer = buffer; r.SenseInfoLength = 19; },
       kPassThroughRequestSize, os::kErrorInvalidParameter},
      {"sense over the header", [&](auto& r) { r.DataBuffer = buffer; r.SenseInfoOffset = 40; },
       kPassThroughRequestSize, os::kErrorInvalidParameter},
      {"sense in a larger record", [&](auto& r) { r.DataBuffer = buffer; r.SenseInfoOffset = 80; },
       100, os::kErrorSuccess},
      {"no sense area at all", [&](auto& r) { r.DataBuffer = buffer; r.SenseInfoLength = 0; r.SenseInfoOffset = 0; },
       kPassThroughRequestSize, os::kErrorSuccess},
  };
  for (const CheckCase& c : cases) {
    ScsiPassThroughRequest request = EmptyPassThroughRequest();
    // These values go in before the case's change so that the change can override them, as the
    // case without a CDB replaces 10 by 0. The non-zero transfer length is what makes a missing
    // buffer an error for a read.
    request.CdbLength = 10;
    request.DataIn = kDataIn;
    request.DataTransferLength = sizeof buffer;
    c.change(request);
    EXPECT_EQ(CheckRequest(request, c.request_size), c.expected) << c.description;
  }
}

// A finished libiscsi task as the CHECK CONDITION path leaves it: the data segment holds the
// sense length and the sense bytes.
struct FinishedTask {
  scsi_task task{};
  // Two length bytes and at most 32 sense bytes. A case with longer sense needs a larger array,
  // since the constructor does not check the bound.
  uint8_t segment[2 + 32]{};

  // The task points into this object's own `segment`, so a copy would still refer to the
  // original's bytes. Use the object where it was built.
  FinishedTask(int status, size_t sense_length, size_t residual) {
    task.status = status;
    // The length is big-endian: 18 sense bytes give 0x00, 0x12.
    segment[0] = uint8_t(sense_length >> 8);
    segment[1] = uint8_t(sense_length);
    // Rising values make each byte differ from its neighbours, so a copy that starts at the length
    // bytes or is shifted by one shows up.
    for (size_t i = 0; i < sense_length; ++i) segment[2 + i] = uint8_t(0x70 + i);
    task.datain.data = segment;
    task.datain.size = int(2 + sense_length);
    task.residual_status = residual ? SCSI_RESIDUAL_UNDERFLOW : SCSI_RESIDUAL_NO_RESIDUAL;
    task.residual = residual;
  }
};

// The bytes moved are the requested length less the residual, never below zero: 4096 with a
// residual of 1024 gives 3072, and with 9999 gives 0.
TEST(ScsiExchangeTest, StoresStatusSenseAndTheBytesMoved) {
  struct OutcomeCase {
    const char* description;
    int status;
    size_t sense_length;      // what the target sent
    uint8_t sense_room;       // SenseInfoLength
    size_t residual;
    size_t expected_sense;    // bytes copied
    uint32_t expected_length;
  } cases[] = {
      {"good, everything moved", SCSI_STATUS_GOOD, 0, 18, 0, 0, 4096},
      {"good, short read", SCSI_STATUS_GOOD, 0, 18, 1024, 0, 3072},
      {"check condition with 18 bytes", SCSI_STATUS_CHECK_CONDITION, 18, 18, 4096, 18, 0},
      {"check condition with more than there is room for", SCSI_STATUS_CHECK_CONDITION, 32, 18, 4096, 18, 0},
      {"check condition into a smaller area", SCSI_STATUS_CHECK_CONDITION, 18, 8, 4096, 8, 0},
      {"residual larger than the transfer", SCSI_STATUS_GOOD, 0, 18, 9999, 0, 0},
  };
  for (const auto& c : cases) {
    FinishedTask finished(c.status, c.sense_length, c.residual);
    ScsiPassThroughRequest request = EmptyPassThroughRequest();
    // The filler marks bytes StoreOutcome must leave alone. With zeros here, a write past
    // SenseInfoLength could go unnoticed.
    std::memset(request.SenseInfo, 0xEE, sizeof request.SenseInfo);
    request.SenseInfoLength = c.sense_room;
    // Holds the requested length going in and the bytes moved coming out, so it is set afresh for
    // each case.
    request.DataTransferLength = 4096;
    StoreOutcome(finished.task, &request);
    EXPECT_EQ(request.ScsiStatus, c.status) << c.description;
    EXPECT_EQ(request.DataTransferLength, c.expected_length) << c.description;
    for (size_t i = 0; i < sizeof request.SenseInfo; ++i) {
      // Three zones: copied sense, then zeros up to the room offered, then untouched filler. With
      // 18 bytes sent and room for 8, bytes 0 to 7 are 0x70 to 0x77 and the rest stay 0xEE; with
      // no sense and room for 18, the first 18 are zero.
      const uint8_t expected = i < c.expected_sense ? uint8_t(0x70 + i) : i < c.sense_room ? 0 : 0xEE;
      EXPECT_EQ(request.SenseInfo[i], expected) << c.description << " at " << i;
    }
  }
}

}  // namespace
}  // namespace initiator
