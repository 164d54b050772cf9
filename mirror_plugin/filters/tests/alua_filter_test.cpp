/*
 * Drives the ALUA filter through its two hooks, before and after execution, with hand-built client
 * commands and a scripted disk in place of the LUN. A command is either judged before execution,
 * where 1 means the filter answered it and 0 lets it pass, or first marked as completed with a LUN
 * answer and then handed to the after hook. Checks read the status, sense bytes, data and transfer
 * length left in the command. The fixture starts with one optimized group and one registered
 * session; tests add groups or sessions of their own where they need them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "mirror_plugin/filters/alua_filter.h"
#include "mirror_plugin/filters/filter_command.h"
#include "mirror_plugin/filters/tests/scripted_executor.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "platform/storage_service/plugin_api/session_info.h"

namespace duplane {
namespace {

using testing::ScriptedExecutor;
// Lies between the groups 1 and 3 that some tests add later, so that the order of descriptors in a
// report shows whether they are sorted by group number or by time of adding.
constexpr uint32_t kOwnGroup = 2;
constexpr uint32_t kSession = 0x51;

// A client command of session `session` (or an internal one with 0), with its buffer.
struct ClientCommand {
  // The command points into this object's own data, sense and list members, so a ClientCommand
  // must stay where it was built and not be copied. The body runs after the member initializers,
  // which is why the zeroed sense, list and command can be filled here. With session 0 no session
  // list is attached, which is how an internal command looks.
  ClientCommand(std::vector<uint8_t> cdb, uint32_t session, uint32_t length = 64)
      : data(length, 0) {
    InitFilterCommand(&command, static_cast<uint8_t>(cdb.size()), ssc::kDataIn,
                      data.empty() ? nullptr : data.data(), length, sense, sizeof sense);
    std::memcpy(command.m_Cdb, cdb.data(), cdb.size());
    if (session != 0) {
      list.TotalLength = sizeof list;
      list.Session.EntrySize = sizeof list.Session;
      list.Session.EntryKind = ssc::kSessionEntry;
      list.Session.SessionId = session;
      command.m_SessionInfo = &list;
    }
  }
  // As the LUN completed it: GOOD with `returned` bytes.
  void Completed(uint32_t returned) {
    command.m_DataTransferLength = returned;
    SetGood(&command);
  }
  // In fixed-format sense data the sense key is the low four bits of byte 2.
  uint8_t key() const { return sense[2] & 0x0F; }
  std::vector<uint8_t> data;
  uint8_t sense[ssc::kFixedSenseLength] = {};
  ssc::SessionInfoList list{};
  ssc::LUMIVANE_SCSI_COMMAND command{};
};

// READ(10) of one block at address 8: bytes 2 to 5 hold the address, bytes 7 and 8 the block
// count.
const std::vector<uint8_t> kRead10 = {0x28, 0, 0, 0, 0, 8, 0, 0, 1, 0};

class AluaFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    filter_.add_target_port_group(kOwnGroup, kAluaActiveOptimized);
    filter_.register_session(kSession);
  }
  ScriptedExecutor disk_;
  // Declared after disk_, whose address it takes, so the disk is constructed first and destroyed
  // last.
  ALUA_Filter filter_{&disk_};
};

TEST_F(AluaFilterTest, TheOwnGroupsStateDecidesWhetherAClientCommandPasses) {
  // Both active states pass. Transitioning has its own qualifier, and the remaining states share
  // 0x0C, including the values 7 and -1 that match no named state.
  const struct {
    int32_t state;
    uint8_t ascq;  // 0: passes
  } cases[] = {{kAluaActiveOptimized, 0}, {kAluaActiveNonOptimized, 0}, {kAluaStandby, 0x0C},
               {kAluaUnavailable, 0x0C},  {kAluaOffline, 0x0C},           {kAluaTransitioning, 0x0A},
               {7, 0x0C},                 {-1, 0x0C}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    ALUA_Filter filter(&disk_);
    filter.initialize({{kOwnGroup, c.state}});
    // The outcome must depend on the group's state and not on registration, so the unknown session
    // 0x99 gets the same answer. The second pass registers kSession again, which must change
    // nothing.
    for (const uint32_t session : {kSession, 0x99u}) {  // registered, and never registered
      filter.register_session(kSession);
      ClientCommand read(kRead10, session);
      EXPECT_EQ(filter.on_before_exec(&read.command, kOwnGroup, false), c.ascq != 0 ? 1u : 0u);
      if (c.ascq != 0) {
        EXPECT_EQ(read.key(), ssc::kSenseNotReady);
        EXPECT_EQ(read.sense[12], 0x04);
        EXPECT_EQ(read.sense[13], c.ascq);
      }
      // An internal command has no session and sets the last argument; it passes in each state,
      // even where the client's READ is refused.
      ClientCommand internal(kRead10, 0);
      EXPECT_EQ(filter.on_before_exec(&internal.command, kOwnGroup, true), 0u);
    }
  }
}

TEST_F(AluaFilterTest, InformationCommandsPassButTheirAnswersTurnNotReadyExceptInquiry) {
  // initialize() changes the own group from optimized to standby while a session is registered,
  // yet leaves no unit attention behind: REQUEST SENSE, which would report one, passes below.
  filter_.initialize({{kOwnGroup, kAluaStandby}});
  const struct {
    uint8_t opcode;
    bool refused_after;
  } cases[] = {{0x03, true}, {0xA0, true}, {0x12, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opcode);
    ClientCommand command({c.opcode, 0, 0, 0, 36, 0}, kSession);
    EXPECT_EQ(filter_.on_before_exec(&command.command, kOwnGroup, false), 0u);
    // The after hook works on a finished answer, so the command is first completed with GOOD and
    // 36 bytes. Its result tells whether the answer was replaced, which the status then confirms.
    command.Completed(36);
    EXPECT_EQ(filter_.on_after_exec(&command.command, kOwnGroup, false), c.refused_after);
    EXPECT_EQ(command.command.m_ScsiStatus, c.refused_after ? ssc::kScsiCheckCondition : ssc::kScsiGood);
    ClientCommand internal({c.opcode, 0, 0, 0, 36, 0}, 0);
    internal.Completed(36);
    EXPECT_FALSE(filter_.on_after_exec(&internal.command, kOwnGroup, true));
  }
}

// Of the five calls, two change a state, so two unit attentions are queued for the session.
// Setting a state again succeeds without queuing one, and the unknown groups 0 and 9 are refused.
// Adding group 3 does not count as a change.
TEST_F(AluaFilterTest, EveryStateChangeIsOneUnitAttentionOnACommandThatReportsThem) {
  filter_.add_target_port_group(3, kAluaActiveOptimized);
  EXPECT_TRUE(filter_.impicit_change_access_state(3, kAluaStandby));  // a partner's group too
  EXPECT_TRUE(filter_.impicit_change_access_state(3, kAluaStandby));  // no change: none
  EXPECT_TRUE(filter_.impicit_change_access_state(kOwnGroup, kAluaActiveNonOptimized));
  EXPECT_FALSE(filter_.impicit_change_access_state(0, kAluaStandby));
  EXPECT_FALSE(filter_.impicit_change_access_state(9, kAluaStandby));
  // An unknown group reads as unavailable, not as an error.
  EXPECT_EQ(filter_.get_target_port_group_state(9), kAluaUnavailable);
  EXPECT_EQ(filter_.PendingUnitAttentions(kSession), 2u);
  // The order of the entries matters, as the queue is used up along the way: the first three
  // commands leave both attentions pending, REQUEST SENSE takes one, the first READ takes the
  // other, and the second READ finds none.
  const struct {
    std::vector<uint8_t> cdb;
    bool reports;
  } commands[] = {
      {{0x12, 0, 0, 0, 36, 0}, false},                     // INQUIRY
      {{0xA3, 0x0C, 0, 0, 0, 0, 0, 0, 0, 64, 0, 0}, false},  // MAINTENANCE IN, any action
      {{0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 0}, false},    // REPORT LUNS
      {{0x03, 0, 0, 0, 18, 0}, true},                      // REQUEST SENSE
      {kRead10, true},
      {kRead10, false},  // both reported
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.cdb[0]);
    ClientCommand command(c.cdb, kSession);
    const uint32_t answer = filter_.on_before_exec(&command.command, kOwnGroup, false);
    if (c.reports) {
      EXPECT_EQ(answer, 1u);
      EXPECT_EQ(command.key(), ssc::kSenseUnitAttention);
      EXPECT_EQ(command.sense[12], 0x2A);
      EXPECT_EQ(command.sense[13], 0x06);
    } else {
      EXPECT_NE(command.key(), ssc::kSenseUnitAttention);
    }
  }
  // A session that is no longer registered has no pending attentions, and a repeated unregister
  // must do no harm.
  filter_.unregister_session(kSession);
  filter_.unregister_session(kSession);  // not found: logged only
  EXPECT_EQ(filter_.PendingUnitAttentions(kSession), 0u);
}

// REPORT TARGET PORT GROUPS of three groups into `allocation` bytes.
struct PortGroupsAnswer {
  uint32_t transfer;
  uint32_t return_data_length;
  uint8_t byte4;
  std::vector<uint8_t> data;
};

// Builds the command with the format in the top three bits of byte 1 and service action 0x0A below
// them, so format 1 gives 0x2A. The vector is 8 bytes longer than the size the filter is told,
// which leaves room to look at the byte just past the buffer. The answer is returned as a copy,
// since the command dies here.
PortGroupsAnswer ReportPortGroups(ALUA_Filter& filter, uint8_t format, uint32_t allocation,
                                  uint32_t capacity) {
  std::vector<uint8_t> cdb = {0xA3, static_cast<uint8_t>(format << 5 | 0x0A), 0, 0, 0, 0,
                              0,    0,    0,                               0, 0, 0};
  PutBigEndian(cdb.data() + 6, allocation, 4);
  ClientCommand command(cdb, kSession, capacity + 8);
  command.command.m_DataTransferLength = allocation;
  command.command.m_InlineBuffer.Size = capacity;
  EXPECT_EQ(filter.on_before_exec(&command.command, kOwnGroup, false), 1u);
  EXPECT_EQ(command.data[capacity], 0) << "written past the buffer";
  return {command.command.m_DataTransferLength, static_cast<uint32_t>(BigEndian(command.data.data(), 4)),
          command.data[4], command.data};
}

TEST_F(AluaFilterTest, ReportTargetPortGroupsAnswersFromTheTableIntoWhatFits) {
  filter_.add_target_port_group(1, kAluaActiveOptimized);
  filter_.add_target_port_group(3, kAluaTransitioning);
  // Three groups of 12 bytes make 36 bytes behind a header of 4, or 8 in the extended format. With
  // 39 bytes only two descriptors fit, 4 + 24 = 28; 40 takes all three. In the last case the
  // buffer of 30 bytes, not the allocation of 40, sets the limit, again giving 28.
  const struct {
    uint8_t format;
    uint32_t allocation, capacity;
    uint32_t transfer;
  } cases[] = {{0, 39, 39, 28}, {0, 40, 40, 40}, {1, 44, 44, 44}, {0, 40, 30, 28}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.allocation);
    const PortGroupsAnswer answer = ReportPortGroups(filter_, c.format, c.allocation, c.capacity);
    EXPECT_EQ(answer.transfer, c.transfer);
    // The length field counts all groups even when the answer was cut, so that the initiator can
    // ask again with enough room.
    EXPECT_EQ(answer.return_data_length, 36u);
    if (c.format != 0) {
      EXPECT_EQ(answer.byte4, 0x10);
    }
    const uint8_t* first = answer.data.data() + (c.format != 0 ? 8 : 4);
    // Group 1 comes first although the fixture added group 2 before it: descriptors follow the
    // group number. Bytes 2 and 3 hold that number, and the last four bytes are the group's single
    // port entry.
    const uint8_t expected[12] = {0x00, 0x8B, 0, 1, 0, 2, 0, 1, 0, 0, 0, 1};
    EXPECT_EQ(std::vector<uint8_t>(first, first + 12), std::vector<uint8_t>(expected, expected + 12));
    // Holds only when the third descriptor was transferred whole; otherwise the bytes at offset 24
    // are not part of the answer.
    if (c.transfer >= (c.format != 0 ? 8u : 4u) + 36) {
      EXPECT_EQ(first[24], 0x0F);  // group 3 transitioning
      EXPECT_EQ(first[24 + 3], 3);
    }
  }
  // An allocation of 3 bytes cannot hold even the 4-byte header, so the command is refused and not
  // answered with a fragment.
  std::vector<uint8_t> cdb = {0xA3, 0x0A, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0};
  ClientCommand tiny(cdb, kSession, 3);
  EXPECT_EQ(filter_.on_before_exec(&tiny.command, kOwnGroup, false), 1u);
  EXPECT_EQ(tiny.key(), ssc::kSenseIllegalRequest);
  EXPECT_EQ(tiny.sense[12], 0x24);
}

// The initiator's transfer (512 bytes here) may be longer than the ALLOCATION LENGTH: the answer
// is cut at the allocation, whole descriptors only, and the RETURN DATA LENGTH counts all groups.
TEST_F(AluaFilterTest, ReportTargetPortGroupsIsCutAtTheAllocationLength) {
  filter_.add_target_port_group(1, kAluaActiveOptimized);
  filter_.add_target_port_group(3, kAluaTransitioning);
  constexpr uint32_t kTransfer = 512;
  constexpr uint8_t kUntouched = 0xEE;
  const struct {
    const char* what;
    uint8_t format;
    uint32_t allocation;
    // Header plus the whole descriptors that fit: 20 bytes give 4 + 12 = 16, and 40 bytes in the
    // extended format give 8 + 24 = 32. An allocation that ends inside the header is refused.
    uint32_t transfer;  // 0: refused with INVALID FIELD IN CDB
  } cases[] = {
      {"no allocation", 0, 0, 0},
      {"inside the header", 0, 3, 0},
      {"the header alone", 0, 4, 4},
      {"inside the first descriptor", 0, 10, 4},
      {"inside the second descriptor", 0, 20, 16},
      {"at the second descriptor's end", 0, 28, 28},
      {"more than the data", 0, 100, 40},
      {"inside the extended header", 1, 7, 0},
      {"the extended header alone", 1, 8, 8},
      {"extended, inside the third descriptor", 1, 40, 32},
      {"extended, more than the data", 1, 300, 44},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> cdb = {0xA3, static_cast<uint8_t>(c.format << 5 | 0x0A), 0, 0, 0, 0,
                                0,    0,    0,                                 0, 0, 0};
    PutBigEndian(cdb.data() + 6, c.allocation, 4);
    ClientCommand command(cdb, kSession, kTransfer);
    // The fill value makes a stray write visible. The buffer really is 512 bytes long here, so the
    // allocation length is the only thing that keeps the filter from writing more.
    std::fill(command.data.begin(), command.data.end(), kUntouched);
    EXPECT_EQ(filter_.on_before_exec(&command.command, kOwnGroup, false), 1u);
    const auto beyond = command.data.begin() + std::min(c.allocation, kTransfer);
    EXPECT_TRUE(std::all_of(beyond, command.data.end(), [](uint8_t b) { return b == kUntouched; }))
        << "written past the allocation";
    if (c.transfer == 0) {
      EXPECT_EQ(command.command.m_ScsiStatus, ssc::kScsiCheckCondition);
      EXPECT_EQ(command.key(), ssc::kSenseIllegalRequest);
      EXPECT_EQ(command.sense[12], 0x24);
      continue;
    }
    // Reached only by answered cases. The hook returns 1 for refusals too, so the status is what
    // tells the two apart.
    EXPECT_EQ(command.command.m_ScsiStatus, ssc::kScsiGood);
    EXPECT_EQ(ssc::TransferLength(command.command), c.transfer);
    EXPECT_EQ(BigEndian(command.data.data(), 4), 36u);
    if (c.format != 0) {
      EXPECT_EQ(command.data[4], 0x10);
    }
  }
}

TEST_F(AluaFilterTest, InquiryAnswersShowImplicitAluaAndTheTargetPortDesignators) {
  ClientCommand standard({0x12, 0, 0, 0, 36, 0}, kSession, 36);
  // Bits 5 and 4 of byte 5 in standard INQUIRY data are the TPGS field. The filter must replace
  // the LUN's explicit 10b with 01b, implicit only, giving 0x10.
  standard.data[5] = 0x20;  // TPGS 10b as the LUN says
  standard.Completed(36);
  filter_.on_after_exec(&standard.command, kOwnGroup, false);
  EXPECT_EQ(standard.data[5], 0x10);

  // Each designator takes 8 bytes, a 4-byte header and a 4-byte value. The filter adds those of
  // types 4, 5 and 6 that the page lacks, as far as they fit. In the last case the page takes 4 +
  // 8 = 12 of 20 bytes, so only type 4 gets in.
  const struct {
    const char* what;
    std::vector<uint8_t> types;  // the designators the LUN's page has
    uint32_t capacity;
    std::vector<uint8_t> added;
  } cases[] = {
      {"a page with the group's designator", {3, 5}, 64, {4, 6}},
      {"a page with all three", {4, 5, 6}, 64, {}},
      {"a buffer with room for one", {3}, 4 + 8 + 8, {4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClientCommand page({0x12, 1, 0x83, 0, static_cast<uint8_t>(c.capacity), 0}, kSession, c.capacity);
    page.data[1] = 0x83;
    uint32_t at = 4;
    // The LUN's designators carry a bare type with no association bits, and the filter must still
    // recognise them as present.
    for (const uint8_t type : c.types) {
      page.data[at + 1] = type;
      page.data[at + 3] = 4;
      at += 8;
    }
    page.data[3] = static_cast<uint8_t>(at - 4);
    page.Completed(at);
    filter_.on_after_exec(&page.command, kOwnGroup, false);
    // Transfer length and page length grow together. For the first case the page ends at 20, two
    // additions bring the transfer to 36 and the page length to 32.
    EXPECT_EQ(ssc::TransferLength(page.command), at + 8 * c.added.size());
    EXPECT_EQ(page.data[3], at - 4 + 8 * c.added.size());
    for (size_t k = 0; k < c.added.size(); ++k) {
      const uint8_t* designator = page.data.data() + at + 8 * k;
      EXPECT_EQ(designator[0], 0x01);
      // The 0x10 marks the designator as belonging to the target port. All added types carry the
      // own group's number in the last two bytes of their value.
      EXPECT_EQ(designator[1], 0x10 | c.added[k]);
      EXPECT_EQ(designator[3], 4);
      EXPECT_EQ(BigEndian(designator + 6, 2), kOwnGroup);
    }
  }
}

// A MODE SENSE(6) parameter list: header, `descriptors` bytes of block descriptors, then pages.
std::vector<uint8_t> ParameterList(uint8_t descriptors, const std::vector<std::vector<uint8_t>>& pages) {
  // Bytes 1 and 2 hold recognisable values, so a test can tell that the header in the final answer
  // came from the LUN.
  std::vector<uint8_t> list = {0, 0x11, 0x22, descriptors};
  list.insert(list.end(), descriptors, 0xBD);
  for (const auto& page : pages) list.insert(list.end(), page.begin(), page.end());
  // The mode data length does not count its own byte: a header, 8 descriptor bytes and three pages
  // of 4 make 24 bytes, stored as 23. Page lengths are not checked, which lets a case pass in a
  // page that claims more than it has.
  list[0] = static_cast<uint8_t>(list.size() - 1);
  return list;
}

TEST_F(AluaFilterTest, ModeSenseAnswersCarryTheControlExtensionPage) {
  const std::vector<uint8_t> caching = {0x08, 2, 0xCA, 0xCA};
  const std::vector<uint8_t> control = {0x0A, 2, 0xC0, 0xC0};
  const std::vector<uint8_t> informational = {0x1C, 2, 0x1C, 0x1C};
  // The extension page is 32 bytes long, and the mode data length is one less than the full list.
  // A request for that page alone returns header, block descriptors and the page, without the
  // LUN's other pages. In the small-buffer case 12 + 32 = 44 exceeds 20, so the LUN's 12 bytes
  // stay as they are while the length byte says 43. In the last case page 0x0B claims 200 bytes
  // and is dropped, leaving 4 + 4 + 32 = 40.
  const struct {
    const char* what;
    uint8_t page_code, subpage, dbd;
    bool lun_refuses;  // the LUN does not know page 0x0A/1
    std::vector<uint8_t> lun_pages;
    uint32_t capacity;
    uint8_t mode_data_length;
    uint32_t transfer;
    uint32_t extension_at;  // 0: not in the answer
  } cases[] = {
      {"the extension page the LUN refuses", 0x0A, 1, 0, true,
       ParameterList(8, {caching, control, informational}), 255, 3 + 8 + 32, 4 + 8 + 32, 12},
      {"the same without block descriptors", 0x0A, 1, 0x08, true,
       ParameterList(0, {caching, control}), 255, 3 + 32, 4 + 32, 4},
      {"all pages: it goes before the first page above 0x0A", 0x3F, 0, 0, false,
       ParameterList(8, {caching, control, informational}), 255, 3 + 8 + 12 + 32, 4 + 8 + 12 + 32,
       12 + 8},
      {"all pages without one above 0x0A: at the end", 0x3F, 0, 0, false,
       ParameterList(0, {caching, control}), 255, 3 + 8 + 32, 4 + 8 + 32, 12},
      {"a buffer too small for it still counts it once", 0x3F, 0, 0, false,
       ParameterList(0, {caching, control}), 20, 3 + 8 + 32, 12, 0},
      {"a page running past the answer stops the rebuild", 0x3F, 0, 0, false,
       ParameterList(0, {caching, {0x0B, 200, 0}}), 255, 3 + 4 + 32, 4 + 4 + 32, 8},
  };
  // A reservation conflict is not a refusal of the page, so the filter must leave the status alone
  // and not turn it into a GOOD answer.
  ClientCommand conflict({0x1A, 0, 0x3F, 0, 255, 0}, kSession, 255);
  conflict.command.m_ScsiStatus = ssc::kScsiReservationConflict;
  conflict.command.m_DataTransferLength = 0;
  filter_.on_after_exec(&conflict.command, kOwnGroup, false);
  EXPECT_EQ(conflict.command.m_ScsiStatus, ssc::kScsiReservationConflict);  // no answer to rewrite
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // In the refused cases the client's buffer is still empty, so the LUN's header can reach the
    // answer only through a command the filter sends to this disk itself.
    disk_.mode_sense_answer = c.lun_pages;
    ClientCommand sense({0x1A, c.dbd, static_cast<uint8_t>(c.page_code), c.subpage, 255, 0},
                        kSession, c.capacity);
    if (c.lun_refuses) {
      SscPort_BuildErrorSense(&sense.command, ssc::kSenseIllegalRequest, 0x24, 0);
    } else {
      // Cuts the list at the client's buffer, as a LUN would.
      const size_t length = std::min<size_t>(c.lun_pages.size(), c.capacity);
      std::memcpy(sense.data.data(), c.lun_pages.data(), length);
      sense.Completed(static_cast<uint32_t>(length));
    }
    filter_.on_after_exec(&sense.command, kOwnGroup, false);
    // Holds for the refused cases too: the LUN's CHECK CONDITION has to be replaced by a complete
    // answer.
    EXPECT_EQ(sense.command.m_ScsiStatus, ssc::kScsiGood);
    EXPECT_EQ(sense.data[0], c.mode_data_length);
    EXPECT_EQ(sense.data[1], 0x11);
    EXPECT_EQ(ssc::TransferLength(sense.command), c.transfer);
    if (c.extension_at != 0) {
      const uint8_t* page = sense.data.data() + c.extension_at;
      // Page code 0x0A with bit 6 set, which marks the subpage format: byte 1 is then the subpage
      // and bytes 2 and 3 the length. 0x1C is 28, plus the 4-byte page header makes the 32 bytes
      // used in the table.
      EXPECT_EQ(page[0], 0x4A);
      EXPECT_EQ(page[1], 0x01);
      EXPECT_EQ(BigEndian(page + 2, 2), 0x1Cu);
      EXPECT_EQ(page[4], 0x80);
    }
  }
}

}  // namespace
}  // namespace duplane
