/*
 * Builds EXTENDED COPY parameter lists byte by byte, wraps them in SCSI command records and passes
 * those to a filter's onBeforeExec above a scripted disk. Commands on the filter's own device run
 * at once, while those sent to an opened LUN wait in LunExecutor's queue, so a copy through a LUN
 * ends only after CompleteLunCommands. Results are judged by the filter's answer, the status and
 * sense in the record, the opcodes the disk saw and the blocks that moved. The disk must outlive
 * the filter that points to it, and a record must live until its copy ends.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "mirror_plugin/copy_offload/extended_copy_filter.h"
#include "mirror_plugin/filters/filter_command.h"
#include "mirror_plugin/filters/tests/scripted_executor.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

using testing::ScriptedExecutor;

constexpr uint8_t kKnownDesignator = 0x5A;

// The scripted disk that also opens one LUN (itself, by the designator byte kKnownDesignator) and
// completes the commands sent to it only when the test says so, as another LUN would later.
class LunExecutor final : public ScriptedExecutor {
 public:
  LunExecutor() : ScriptedExecutor(256) {}
  // READ and WRITE from block `end_of_device` on are refused as past the device's end.
  bool execScsiCommand(ssc::LUMIVANE_SCSI_COMMAND* command) override {
    const uint8_t* cdb = command->m_Cdb;
    const bool ten = cdb[0] == 0x28 || cdb[0] == 0x2A;
    const bool sixteen = cdb[0] == 0x88 || cdb[0] == 0x8A;
    // A 10-byte CDB holds its block address in bytes 2-5, a 16-byte one in bytes 2-9. Just the
    // first block is compared: with end_of_device 199, a command starting at 198 passes and one at
    // 199 is refused.
    if ((ten || sixteen) && BigEndian(cdb + 2, ten ? 4 : 8) >= end_of_device) {
      ScriptedExecutor::execScsiCommand(command);  // recorded as sent
      // Built after the base call so that this sense, 05/21/00, replaces whatever result that call
      // left. The command counts as sent, so the return is true and the failure shows in its
      // status alone.
      SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, 0x21, 0);
      return true;
    }
    return ScriptedExecutor::execScsiCommand(command);
  }
  LunObject openDeviceLun(const uint8_t* descriptor) override {
    if (descriptor[8] != kKnownDesignator) return nullptr;
    ++opened;
    // The LUN handle is the disk itself, so a copy through a LUN moves the same blocks as one on
    // the own device and SameBlocks can check both.
    return this;
  }
  using ScriptedExecutor::execScsiCommandEx;
  bool execScsiCommandEx(LunObject, ssc::LUMIVANE_SCSI_COMMAND* command) override {
    // A refusal queues nothing, so no completion routine runs for this command and the sender has
    // to end the copy on the false return.
    if (refuse_lun_commands) return false;
    // The pointer is not owned; the record has to stay valid until CompleteLunCommands has run it.
    deferred_.push_back(command);
    return true;
  }
  void closeDeviceLun(LunObject) override { ++closed; }
  bool onSscCompleted(ssc::LUMIVANE_SCSI_COMMAND* command) override {
    completed.push_back(command);
    return true;
  }
  // Runs the LUN commands sent so far, and those they send, each completed by its routine.
  void CompleteLunCommands() {
    // Tested again on each round because a completion routine may send another LUN command, which
    // joins the back of the queue. The command is popped first and not touched after its routine,
    // which may reuse or free it.
    while (!deferred_.empty()) {
      ssc::LUMIVANE_SCSI_COMMAND* command = deferred_.front();
      deferred_.pop_front();
      execScsiCommand(command);
      command->m_CompletionRoutine(command->m_CompletionContext);
    }
  }

  int opened = 0, closed = 0;
  bool refuse_lun_commands = false;
  uint64_t end_of_device = UINT64_MAX;
  std::vector<ssc::LUMIVANE_SCSI_COMMAND*> completed;

 private:
  std::deque<ssc::LUMIVANE_SCSI_COMMAND*> deferred_;
};

// An EXTENDED COPY parameter list as a client sends it.
struct ParameterList {
  // Picks the header: 48 bytes with a four-byte list identifier when true, 16 bytes with a
  // one-byte identifier when false.
  bool lid4 = false;
  uint8_t usage = 0;         // LIST ID USAGE
  uint32_t list_id = 0;
  uint8_t format = 0x01;     // LID4's PARAMETER LIST FORMAT
  std::vector<std::vector<uint8_t>> cscds;
  std::vector<std::vector<uint8_t>> segments;
  // Negative means computed. Zero or more is written as given while the descriptors stay as they
  // are, which is how a header comes to disagree with its content.
  int32_t cscd_length = -1;  // the header's lengths when not those of the lists
  int32_t segment_length = -1;

  ParameterList Lid4() const { return With([](ParameterList& l) { l.lid4 = true; }); }
  ParameterList Usage(uint8_t value, uint32_t id = 0) const {
    return With([&](ParameterList& l) { l.usage = value, l.list_id = id; });
  }
  ParameterList Format(uint8_t value) const { return With([&](ParameterList& l) { l.format = value; }); }
  ParameterList CscdLength(int32_t value) const {
    return With([&](ParameterList& l) { l.cscd_length = value; });
  }
  ParameterList SegmentLength(int32_t value) const {
    return With([&](ParameterList& l) { l.segment_length = value; });
  }
  template <typename Change>
  ParameterList With(Change change) const {
    // Changes a copy, so calls can be chained and one base list can serve several cases.
    ParameterList copy = *this;
    change(copy);
    return copy;
  }

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> list(lid4 ? 48 : 16, 0);
    uint32_t cscd_bytes = 0, segment_bytes = 0;
    for (const auto& cscd : cscds) cscd_bytes += static_cast<uint32_t>(cscd.size());
    for (const auto& segment : segments) segment_bytes += static_cast<uint32_t>(segment.size());
    if (cscd_length >= 0) cscd_bytes = static_cast<uint32_t>(cscd_length);
    if (segment_length >= 0) segment_bytes = static_cast<uint32_t>(segment_length);
    list[1] = static_cast<uint8_t>(usage << 3);
    if (lid4) {
      list[0] = format;
      PutBigEndian(list.data() + 20, list_id, 4);
      PutBigEndian(list.data() + 42, cscd_bytes, 2);
      PutBigEndian(list.data() + 44, segment_bytes, 2);
    } else {
      list[0] = static_cast<uint8_t>(list_id);
      PutBigEndian(list.data() + 2, cscd_bytes, 2);
      PutBigEndian(list.data() + 8, segment_bytes, 4);
    }
    // The real bytes are appended whatever lengths the header declares, CSCD descriptors before
    // segments.
    for (const auto& cscd : cscds) list.insert(list.end(), cscd.begin(), cscd.end());
    for (const auto& segment : segments) list.insert(list.end(), segment.begin(), segment.end());
    return list;
  }
};

ParameterList List(std::vector<std::vector<uint8_t>> cscds, std::vector<std::vector<uint8_t>> segments) {
  ParameterList list;
  list.cscds = std::move(cscds);
  list.segments = std::move(segments);
  return list;
}

// Builds a 32-byte identification descriptor. designator_length goes into byte 7 and does not
// change the size, so 0 or 21 gives a well-sized descriptor with a bad designator length.
std::vector<uint8_t> Cscd(uint8_t designator = kKnownDesignator, uint8_t type = 0xE4,
                          uint8_t designator_length = 8) {
  std::vector<uint8_t> cscd(32, 0);
  cscd[0] = type;
  cscd[4] = 0x01;  // binary code set
  cscd[5] = 0x03;  // NAA
  cscd[7] = designator_length;
  cscd[8] = designator;
  return cscd;
}

// An identification descriptor of a sequential-access device.
std::vector<uint8_t> TapeCscd() {
  std::vector<uint8_t> cscd = Cscd();
  cscd[1] = 0x01;
  return cscd;
}

// Builds a block-to-block segment descriptor. source and destination are indexes into the CSCD
// list, where 0xFFFF stands for the device the command was sent to. The length field leaves out
// the first four bytes: 28 - 4 = 0x18.
std::vector<uint8_t> Segment(uint16_t source, uint16_t destination, uint16_t blocks, uint64_t from,
                             uint64_t to, uint8_t type = 0x02) {
  std::vector<uint8_t> segment(28, 0);
  segment[0] = type;
  PutBigEndian(segment.data() + 2, 0x18, 2);
  PutBigEndian(segment.data() + 4, source, 2);
  PutBigEndian(segment.data() + 6, destination, 2);
  PutBigEndian(segment.data() + 10, blocks, 2);
  PutBigEndian(segment.data() + 12, from, 8);
  PutBigEndian(segment.data() + 20, to, 8);
  return segment;
}

// A client command of the third-party copy opcodes with its data and sense.
struct ClientCommand {
  ClientCommand(uint8_t opcode, uint8_t action, std::vector<uint8_t> bytes, uint32_t direction)
      : data(std::move(bytes)) {
    // The record points into data and sense of this same object, so the object must stay in place;
    // hence the deleted copy constructor, which also rules out moves.
    InitFilterCommand(&record, 16, direction, data.data(), static_cast<uint32_t>(data.size()),
                      sense, sizeof sense);
    record.m_Cdb[0] = opcode;
    record.m_Cdb[1] = action;
    PutBigEndian(record.m_Cdb + 10, data.size(), 4);
  }
  static ClientCommand Copy(const ParameterList& list) {
    return ClientCommand(0x83, list.lid4 ? 0x01 : 0x00, list.Bytes(), ssc::kDataOut);
  }
  ClientCommand(const ClientCommand&) = delete;
  // Gives a short text: untouched, GOOD, a decimal status (RESERVATION CONFLICT, 18h, is "status
  // 24") or sense key/ASC/ASCQ such as 05/26/06. The untouched test has to come first because GOOD
  // is SCSI status 0 too; the request status alone tells a completed command from an unanswered
  // one.
  std::string Outcome() const {
    if (record.m_RequestStatus == 0 && record.m_ScsiStatus == 0) return "untouched";
    if (record.m_ScsiStatus != ssc::kScsiCheckCondition) {
      return record.m_ScsiStatus == ssc::kScsiGood ? "GOOD" : "status " + std::to_string(record.m_ScsiStatus);
    }
    char text[16];
    std::snprintf(text, sizeof text, "%02X/%02X/%02X", sense[2] & 0x0F, sense[12], sense[13]);
    return text;
  }

  std::vector<uint8_t> data;
  uint8_t sense[ssc::kFixedSenseLength] = {};
  ssc::LUMIVANE_SCSI_COMMAND record;
};

// Byte i gets seed + 7 * i modulo 256, so seed 3 starts 3, 10, 17. One pointer runs through
// several blocks, which relies on the disk keeping them next to each other in memory, as
// SameBlocks does.
void Fill(ScriptedExecutor& disk, uint64_t lba, uint32_t blocks, uint8_t seed) {
  for (uint32_t i = 0; i < blocks * ScriptedExecutor::kBlock; ++i) {
    disk.Block(lba)[i] = static_cast<uint8_t>(seed + i * 7);
  }
}

bool SameBlocks(ScriptedExecutor& disk, uint64_t a, uint64_t b, uint32_t blocks) {
  return std::memcmp(disk.Block(a), disk.Block(b), blocks * ScriptedExecutor::kBlock) == 0;
}

TEST(ExtendedCopyFilter, ParameterListsAreCheckedBeforeAnythingIsCopied) {
  const std::vector<uint8_t> own = Segment(0xFFFF, 0xFFFF, 2, 10, 20);
  // For the size limit, 4096 - 27 = 4069 CSCD bytes plus the 28-byte segment make 4097, one too
  // many. CscdLength(64) declares 64 + 28 bytes where 28 follow the header. Two whole segments (56
  // bytes) are too many segments, 05/26/08, while 28 + 2 = 30 bytes is no whole number of
  // descriptors, 05/26/00. An index past the CSCD list has sense key 0A, copy aborted, instead of
  // 05.
  const struct {
    const char* name;
    ParameterList list;
    std::string outcome;
  } cases[] = {
      {"two CSCD descriptors", List({Cscd(), Cscd()}, {Segment(0, 1, 2, 10, 20)}), "GOOD"},
      {"three CSCD descriptors", List({Cscd(), Cscd(), Cscd()}, {own}), "05/26/06"},
      {"no CSCD descriptor, own device both ends", List({}, {own}), "GOOD"},
      {"CSCD list not a multiple of 32", List({}, {own}).CscdLength(16), "05/26/00"},
      {"LID4 without identifier, id 0",
       List({}, {own}).Lid4().Usage(3), "GOOD"},
      {"LID4 without identifier, id 7",
       List({}, {own}).Lid4().Usage(3, 7), "05/26/00"},
      {"LID4 list id usage 01b", List({}, {own}).Lid4().Usage(1), "05/26/00"},
      {"LID1 list id usage 01b", List({}, {own}).Usage(1), "05/26/00"},
      {"LID1 usage 10b with any id", List({}, {own}).Usage(2, 9), "GOOD"},
      {"LID4 format 02h", List({}, {own}).Lid4().Format(0x02), "05/26/00"},
      {"two segments (56 bytes)", List({}, {own, own}), "05/26/08"},
      {"segment list of 30 bytes", List({}, {own, {0, 0}}), "05/26/00"},
      {"stream segment of 24 bytes", List({}, {std::vector<uint8_t>{0x03, 0, 0, 0x14, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}),
       "05/26/09"},
      {"no segment", List({}, {}), "05/26/00"},
      {"segment of another type", List({}, {Segment(0xFFFF, 0xFFFF, 1, 0, 1, 0x0A)}), "05/26/09"},
      {"CSCD of another type", List({Cscd(kKnownDesignator, 0xE0)}, {own}), "05/26/07"},
      {"CSCD of a tape", List({TapeCscd()}, {own}), "05/26/07"},
      {"designator length 0", List({Cscd(kKnownDesignator, 0xE4, 0)}, {own}), "05/26/00"},
      {"designator length 21", List({Cscd(kKnownDesignator, 0xE4, 21)}, {own}), "05/26/00"},
      {"unknown LUN", List({Cscd(0x11)}, {own}), "05/0D/02"},
      {"source CSCD past the list", List({Cscd()}, {Segment(1, 0, 1, 0, 1)}), "0A/0D/02"},
      {"destination CSCD past the list", List({Cscd()}, {Segment(0, 2, 1, 0, 1)}), "0A/0D/02"},
      {"descriptor lists above 4096 bytes", List({}, {own}).CscdLength(4096 - 27), "05/1A/00"},
      {"segment list past the bytes sent", List({}, {}).SegmentLength(28), "05/1A/00"},
      {"CSCD list past the bytes sent", List({}, {own}).CscdLength(64), "05/1A/00"},
  };
  for (const auto& test : cases) {
    LunExecutor disk;
    SscFilterExtendedCopy filter(&disk);
    Fill(disk, 10, 2, 3);
    ClientCommand copy = ClientCommand::Copy(test.list);
    const uint32_t answer = filter.onBeforeExec(&copy.record);
    // Needed when a CSCD descriptor is an end of the copy; after a refused list or a copy on the
    // own device the queue is empty and this does nothing.
    disk.CompleteLunCommands();
    EXPECT_EQ(copy.Outcome(), test.outcome) << test.name;
    const bool good = test.outcome == "GOOD";
    // kFilterTakenOver means the record comes back through onSscCompleted, even if that already
    // happened inside the call. kFilterAnswered means the result is in the record on return, so it
    // must not appear in completed as well.
    EXPECT_EQ(answer, good ? kFilterTakenOver : kFilterAnswered) << test.name;
    EXPECT_EQ(disk.completed.size(), good ? 1u : 0u) << test.name;
    // A refusal has to come before the first READ: the destination still differs from the pattern
    // and no opcode was recorded.
    EXPECT_EQ(SameBlocks(disk, 10, 20, 2), good) << test.name;
    EXPECT_EQ(disk.ReadWriteOpcodes().empty(), !good) << test.name;
    EXPECT_EQ(disk.opened, disk.closed) << test.name << ": every LUN opened is closed";
  }
}

TEST(ExtendedCopyFilter, ListLengthsAreHeldAgainstTheBytesReceivedAndTheBuffer) {
  const ParameterList list = List({}, {Segment(0xFFFF, 0xFFFF, 1, 0, 1)});
  struct Case {
    const char* name;
    uint32_t list_length;       // CDB bytes 10-13
    uint32_t received;          // the command's transfer length
    uint32_t buffer;            // the data buffer's size
    std::string outcome;
  };
  // 16 header bytes plus one 28-byte segment make 44. The refused cases are thus 43 bytes
  // received, a 40-byte buffer and a list length of 12, below the header's 16.
  const uint32_t whole = static_cast<uint32_t>(list.Bytes().size());
  const Case cases[] = {
      {"empty list", 0, 0, whole, "GOOD"},
      {"fewer bytes received than the list", whole, whole - 1, whole, "05/1A/00"},
      {"list longer than its buffer", whole, whole, whole - 4, "05/1A/00"},
      {"list shorter than its header", 12, whole, whole, "05/1A/00"},
      {"whole list", whole, whole, whole, "GOOD"},
  };
  for (const Case& test : cases) {
    LunExecutor disk;
    SscFilterExtendedCopy filter(&disk);
    ClientCommand copy = ClientCommand::Copy(list);
    // The lengths are set separately while the vector keeps its full size, so a case can break one
    // limit and leave the others intact.
    PutBigEndian(copy.record.m_Cdb + 10, test.list_length, 4);
    copy.record.m_DataTransferLength = test.received;
    copy.record.m_InlineBuffer.Size = test.buffer;
    filter.onBeforeExec(&copy.record);
    EXPECT_EQ(copy.Outcome(), test.outcome) << test.name;
    // A list length of 0 is no error: the command ends GOOD, having transferred and copied
    // nothing.
    if (test.list_length == 0) {
      EXPECT_EQ(ssc::TransferLength(copy.record), 0u);
      EXPECT_TRUE(disk.ReadWriteOpcodes().empty());
    }
  }
}

TEST(ExtendedCopyFilter, TheReadAndTheWriteTakeTheFormTheirOwnAddressNeeds) {
  // The first address too large for the 32-bit field of READ(10) and WRITE(10). high - 1 =
  // FFFFFFFFh still goes out in the short form, and a high address on one side does not lengthen
  // the command on the other.
  const uint64_t high = uint64_t{1} << 32;
  const struct {
    uint64_t from, to;
    std::vector<uint8_t> opcodes;
  } cases[] = {
      {high, 40, {0x88, 0x2A}},
      {40, high, {0x28, 0x8A}},
      {high - 1, 40, {0x28, 0x2A}},
      {high + 5, high + 9, {0x88, 0x8A}},
  };
  for (const auto& test : cases) {
    LunExecutor disk;
    SscFilterExtendedCopy filter(&disk);
    ClientCommand copy = ClientCommand::Copy(List({}, {Segment(0xFFFF, 0xFFFF, 1, test.from, test.to)}));
    filter.onBeforeExec(&copy.record);
    EXPECT_EQ(copy.Outcome(), "GOOD");
    EXPECT_EQ(disk.ReadWriteOpcodes(), test.opcodes) << test.from << " to " << test.to;
  }
}

TEST(ExtendedCopyFilter, CopiesAreSizedByTheBlockLengthOfTheLastReadCapacity) {
  LunExecutor disk;
  SscFilterExtendedCopy filter(&disk);
  EXPECT_EQ(filter.block_size(), 512u);
  // A READ CAPACITY(10) answer of 4096-byte blocks passes the filter.
  uint8_t reply[8] = {0, 0, 0, 0x3F, 0, 0, 0x10, 0};
  uint8_t sense[ssc::kFixedSenseLength] = {};
  ssc::LUMIVANE_SCSI_COMMAND capacity;
  InitFilterCommand(&capacity, 10, ssc::kDataIn, reply, sizeof reply, sense, sizeof sense);
  capacity.m_Cdb[0] = 0x25;
  SetGood(&capacity);
  // Bytes 4-7 of the reply, 00 00 10 00, are the block length 4096. SetGood has to come first,
  // since the reply of a failed command is ignored.
  filter.onAfterExec(&capacity);
  EXPECT_EQ(filter.block_size(), 4096u);
  // 8 blocks of 4096 bytes: the scripted disk counts 512-byte blocks, so 64 of them move.
  Fill(disk, 0, 64, 9);
  // 8 * 4096 = 32768 = 64 * 512. The disk takes address 64 in its own 512-byte blocks, so blocks
  // 0-63 land on 64-127 and block 128 is the first that must stay as it was.
  ClientCommand copy = ClientCommand::Copy(List({}, {Segment(0xFFFF, 0xFFFF, 8, 0, 64)}));
  filter.onBeforeExec(&copy.record);
  EXPECT_EQ(copy.Outcome(), "GOOD");
  EXPECT_TRUE(SameBlocks(disk, 0, 64, 64));
  EXPECT_FALSE(SameBlocks(disk, 0, 128, 1)) << "no more than 32768 bytes are copied";
  // A failed READ CAPACITY and one of block length 0 teach nothing.
  reply[6] = 0;
  // The status is still GOOD here, so the zero length alone must be what keeps 4096.
  filter.onAfterExec(&capacity);
  EXPECT_EQ(filter.block_size(), 4096u);
  reply[6] = 0x02;
  SscPort_BuildErrorSense(&capacity, ssc::kSenseNotReady, 0x04, 0);
  // The reply now holds a valid 512, so the failed status alone must be what keeps 4096.
  filter.onAfterExec(&capacity);
  EXPECT_EQ(filter.block_size(), 4096u);
}

TEST(ExtendedCopyFilter, ACopyOnTheOwnDeviceEndsOnTheCallingThreadOneThroughALunEndsLater) {
  {
    LunExecutor disk;
    SscFilterExtendedCopy filter(&disk);
    Fill(disk, 30, 3, 1);
    ClientCommand copy = ClientCommand::Copy(List({}, {Segment(0xFFFF, 0xFFFF, 3, 30, 50)}));
    EXPECT_EQ(filter.onBeforeExec(&copy.record), kFilterTakenOver);
    ASSERT_EQ(disk.completed.size(), 1u) << "handed back before onBeforeExec returned";
    EXPECT_EQ(disk.completed[0], &copy.record);
    EXPECT_TRUE(SameBlocks(disk, 30, 50, 3));
  }
  // A LID4 list whose source is CSCD descriptor 0: read through the LUN opened for it.
  LunExecutor disk;
  SscFilterExtendedCopy filter(&disk);
  Fill(disk, 30, 3, 1);
  ClientCommand copy = ClientCommand::Copy(List({Cscd()}, {Segment(0, 0xFFFF, 3, 30, 50)}).Lid4());
  EXPECT_EQ(filter.onBeforeExec(&copy.record), kFilterTakenOver);
  EXPECT_TRUE(disk.completed.empty());
  EXPECT_EQ(disk.opened, 1);
  EXPECT_EQ(disk.closed, 0) << "the LUN stays open while the READ runs";
  // Runs the queued READ, whose completion leads to the WRITE on the own device. By the time this
  // returns, the LUN is closed and the client's record handed back.
  disk.CompleteLunCommands();
  ASSERT_EQ(disk.completed.size(), 1u);
  EXPECT_EQ(copy.Outcome(), "GOOD");
  EXPECT_TRUE(SameBlocks(disk, 30, 50, 3));
  EXPECT_EQ(disk.closed, 1);
}

TEST(ExtendedCopyFilter, AFailedReadOrWriteIsTheClientsAnswer) {
  using Fault = ScriptedExecutor::Fault;
  // An error the device reports reaches the client unchanged (03/11/00 or status 24); a short or
  // unsent transfer gets 03/00/00. The opcodes show how far the copy went: after a failed READ
  // there is no 2Ah. A READ the disk does not dispatch is still recorded, but one refused by the
  // LUN is not, since execScsiCommandEx returns before the disk sees it.
  const struct {
    const char* name;
    Fault read, write;
    bool through_lun;
    bool refuse_lun;
    std::string outcome;
    std::vector<uint8_t> opcodes;
  } cases[] = {
      {"READ ends with MEDIUM ERROR", Fault::kCheckCondition, Fault::kNone, false, false, "03/11/00", {0x28}},
      {"READ short", Fault::kShort, Fault::kNone, false, false, "03/00/00", {0x28}},
      {"READ not sent", Fault::kNotDispatched, Fault::kNone, false, false, "03/00/00", {0x28}},
      {"READ in a reservation conflict", Fault::kReservationConflict, Fault::kNone, false, false, "status 24", {0x28}},
      {"WRITE ends with MEDIUM ERROR", Fault::kNone, Fault::kCheckCondition, false, false, "03/11/00", {0x28, 0x2A}},
      {"WRITE short", Fault::kNone, Fault::kShort, false, false, "03/00/00", {0x28, 0x2A}},
      {"WRITE not sent", Fault::kNone, Fault::kNotDispatched, false, false, "03/00/00", {0x28, 0x2A}},
      {"READ through a LUN with MEDIUM ERROR", Fault::kCheckCondition, Fault::kNone, true, false, "03/11/00", {0x28}},
      {"READ refused by the LUN", Fault::kNone, Fault::kNone, true, true, "03/00/00", {}},
  };
  for (const auto& test : cases) {
    LunExecutor disk;
    SscFilterExtendedCopy filter(&disk);
    disk.read_fault = test.read;
    disk.write_fault = test.write;
    disk.refuse_lun_commands = test.refuse_lun;
    ParameterList list = List({}, {Segment(0xFFFF, 0xFFFF, 2, 1, 5)});
    if (test.through_lun) list = List({Cscd()}, {Segment(0, 0xFFFF, 2, 1, 5)});
    ClientCommand copy = ClientCommand::Copy(list);
    const uint32_t answer = filter.onBeforeExec(&copy.record);
    disk.CompleteLunCommands();
    EXPECT_EQ(copy.Outcome(), test.outcome) << test.name;
    EXPECT_EQ(disk.ReadWriteOpcodes(), test.opcodes) << test.name;
    // A copy that never started is answered at once; every other one is handed back once.
    const bool started = !(test.read == Fault::kNotDispatched || test.refuse_lun);
    EXPECT_EQ(answer, started ? kFilterTakenOver : kFilterAnswered) << test.name;
    EXPECT_EQ(disk.completed.size(), started ? 1u : 0u) << test.name;
    EXPECT_EQ(disk.opened, disk.closed) << test.name;
  }
}

TEST(ExtendedCopyFilter, ABlockRangeTheDeviceRefusesAbortsTheCopy) {
  const struct {
    uint64_t from, to;
    std::vector<uint8_t> opcodes;
  } cases[] = {{200, 10, {0x28}}, {10, 199, {0x28, 0x2A}}};
  for (const auto& test : cases) {
    LunExecutor disk;
    // Block 199 is the first one refused: a READ at 200 ends the copy before its WRITE, and a
    // WRITE at 199 fails after a good READ. The disk's 05/21/00 is not passed on as a medium error
    // is; the client gets 0A/0D/02.
    disk.end_of_device = 199;
    SscFilterExtendedCopy filter(&disk);
    ClientCommand copy = ClientCommand::Copy(List({}, {Segment(0xFFFF, 0xFFFF, 1, test.from, test.to)}));
    filter.onBeforeExec(&copy.record);
    EXPECT_EQ(copy.Outcome(), "0A/0D/02") << test.from << " to " << test.to;
    EXPECT_EQ(disk.ReadWriteOpcodes(), test.opcodes) << test.from << " to " << test.to;
  }
}

TEST(ExtendedCopyFilter, TheStatusOfALid1CopyIsKeptForItsSessionAndListIdentifier) {
  LunExecutor disk;
  SscFilterExtendedCopy filter(&disk);
  int sessions[2];
  // Copies of session 0 unless noted: list 5 copies two blocks, list 6 fails, list 7 has no
  // identifier, list 8 comes from session 1, list 9 is a LID4 list.
  auto copy = [&](const ParameterList& list, int session, bool fail) {
    disk.read_fault = fail ? ScriptedExecutor::Fault::kCheckCondition : ScriptedExecutor::Fault::kNone;
    ClientCommand command = ClientCommand::Copy(list);
    command.record.m_SessionInfo = &sessions[session];
    // These copies stay on the own device and end inside this call, so the command may be
    // destroyed on return. The status asked for later has to be kept apart from the record.
    filter.onBeforeExec(&command.record);
  };
  const std::vector<uint8_t> own = Segment(0xFFFF, 0xFFFF, 2, 1, 9);
  copy(List({}, {own}).Usage(0, 5), 0, false);
  copy(List({}, {own}).Usage(2, 6), 0, true);
  copy(List({}, {own}).Usage(3, 0), 0, false);
  copy(List({}, {own}).Usage(0, 8), 1, false);
  copy(List({}, {own}).Lid4().Usage(0, 9), 0, false);
  // The first four bytes count the 8 that follow. Then come the copy status (01h completed, 02h
  // error), two bytes of segments processed, the unit of the count (0 for bytes) and the count
  // itself: 0400h = 1024 = 2 * 512. The query for list 6 is itself GOOD although its copy failed.
  const struct {
    uint8_t list_id;
    std::string outcome;
    std::vector<uint8_t> status;
  } cases[] = {
      {5, "GOOD", {0, 0, 0, 8, 0x01, 0, 1, 0, 0, 0, 0x04, 0x00}},
      {6, "GOOD", {0, 0, 0, 8, 0x02, 0, 0, 0, 0, 0, 0, 0}},
      {0, "05/24/00", {}},
      {8, "05/24/00", {}},
      {9, "05/24/00", {}},
  };
  for (const auto& test : cases) {
    ClientCommand status(0x84, 0x00, std::vector<uint8_t>(64, 0), ssc::kDataIn);
    status.record.m_Cdb[2] = test.list_id;
    status.record.m_SessionInfo = &sessions[0];
    EXPECT_EQ(filter.onBeforeExec(&status.record), kFilterAnswered);
    EXPECT_EQ(status.Outcome(), test.outcome) << int{test.list_id};
    if (test.outcome != "GOOD") continue;
    ASSERT_EQ(ssc::TransferLength(status.record), 12u);
    EXPECT_EQ(std::vector<uint8_t>(status.data.begin(), status.data.begin() + 12), test.status)
        << int{test.list_id};
  }
  // Session 0 ends; a later session whose record takes its place sees none of its copies.
  filter.ForgetSession(&sessions[1]);
  filter.ForgetSession(&sessions[0]);
  ClientCommand later(0x84, 0x00, std::vector<uint8_t>(64, 0), ssc::kDataIn);
  later.record.m_Cdb[2] = 5;
  // The same address as the forgotten session: if ForgetSession left its entries behind, list 5
  // would be found again.
  later.record.m_SessionInfo = &sessions[0];
  EXPECT_EQ(filter.onBeforeExec(&later.record), kFilterAnswered);
  EXPECT_EQ(later.Outcome(), "05/24/00");
}

TEST(ExtendedCopyFilter, ServiceActionsOutsideTheCopyEngineAreRefused) {
  // A refused service action is still answered by the filter. READ(10) is not: its record stays
  // untouched and the answer is kFilterNotMine.
  const struct {
    uint8_t opcode, action;
    std::string outcome;
    uint32_t answer;
  } cases[] = {
      {0x83, 0x1C, "GOOD", kFilterAnswered},      // COPY OPERATION ABORT
      {0x83, 0x10, "05/24/00", kFilterAnswered},  // POPULATE TOKEN is not this filter's
      {0x83, 0x05, "05/24/00", kFilterAnswered},
      {0x84, 0x00, "05/24/00", kFilterAnswered},  // RECEIVE COPY STATUS of no copy
      {0x84, 0x05, "05/24/00", kFilterAnswered},  // RECEIVE COPY STATUS (LID4)
      {0x84, 0x03, "GOOD", kFilterAnswered},      // OPERATING PARAMETERS
      {0x84, 0x07, "05/24/00", kFilterAnswered},
      {0x28, 0x00, "untouched", kFilterNotMine},
  };
  for (const auto& test : cases) {
    LunExecutor disk;
    SscFilterExtendedCopy filter(&disk);
    filter.BuildXCopyOperationParams();
    ClientCommand command(test.opcode, test.action, std::vector<uint8_t>(64, 0), ssc::kDataIn);
    EXPECT_EQ(filter.onBeforeExec(&command.record), test.answer) << int{test.opcode} << "/" << int{test.action};
    EXPECT_EQ(command.Outcome(), test.outcome) << int{test.opcode} << "/" << int{test.action};
  }
}

}  // namespace
}  // namespace duplane
