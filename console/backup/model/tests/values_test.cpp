// Volumes, system information, jobs, the mail rule and the agent log receiver.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "console/backup/client/client_entries.h"
#include "console/backup/model/brevisk_log_receiver.h"
#include "console/backup/model/job_info.h"
#include "console/backup/model/mail_notification_rule.h"
#include "console/backup/model/sys_info.h"
#include "console/backup/model/volume_info.h"
#include "record_fixtures.h"

namespace {

using namespace backup_fixtures;

// Builds a typed record from raw bytes. It does no size check of its own, so callers pass a buffer
// laid out for R.
template <class R>
R RecordOf(const Bytes& bytes) {
  R record;
  record.Assign(bytes);
  return record;
}

// Captions are compared as English text, so the language is set once before the first test of the
// suite.
class BackupRecordsValues : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UseEnglish(); }
};

// The index is that of the lowest set bit. 0x06 is binary 0110, so bit 1 wins over bit 2 and the
// index is 1. 0x10 sets just bit 4, beyond the four known kinds, and gives -1 like no flag at all.
TEST_F(BackupRecordsValues, VolumeKindsByTheirLowestFlag) {
  const struct {
    uint8_t flags;
    int index;
    const char* caption;
  } cases[] = {{0x06, 1, "Lumivane"}, {0x10, -1, "Undefined"}, {0x0F, 0, "Local"},
               {0x04, 2, "CSV"},      {0x08, 3, "Network"},    {0x00, -1, "Undefined"}};
  for (const auto& c : cases) {
    const VolumeInfo volume(RecordOf<_VOLUME>(Volume(u"C:\\", 1, 1, c.flags)));
    EXPECT_EQ(volume.GetLowestFlagIndex(), c.index) << int(c.flags);
    EXPECT_EQ(VolumeInfo::GetKindCaption(volume.GetLowestFlagIndex()), c.caption) << int(c.flags);
  }
  // One past the last known index, 3, must fall back to the same caption as -1.
  EXPECT_EQ(VolumeInfo::GetKindCaption(4), "Undefined");
  // The largest 64-bit value shows that the size text is made from an unsigned number: a signed
  // conversion would print -1.
  const VolumeInfo volume(RecordOf<_VOLUME>(Volume(u"Z:\\", 18446744073709551615ull, 7, 1, false)));
  EXPECT_EQ(volume.GetName(), "Z:\\");
  EXPECT_FALSE(volume.IsAvailable());
  EXPECT_EQ(volume.GetTotalSizeText(), "18446744073709551615");
  EXPECT_EQ(volume.GetFreeSpaceText(), "7");
}

// A default-constructed SysInfo must read as empty texts and zeros, so callers can show it before
// an answer has arrived.
TEST_F(BackupRecordsValues, SystemInformation) {
  const SysInfo empty;
  EXPECT_EQ(empty.GetManufacturer(), "");
  EXPECT_EQ(empty.GetProcessorText(), "");
  EXPECT_EQ(empty.GetProcessorSpeed(), 0u);
  EXPECT_EQ(empty.GetProcessorCount(), 0u);
  EXPECT_EQ(empty.GetTotalMemory(), 0u);
  EXPECT_EQ(empty.GetFreeMemory(), 0u);
  Bytes record(_PARAM_OSTWAIN_CLIENT_GESYSINFO::kSize);
  Text(record, 0, 128, "Contoso");
  backup_wire::WriteU32(record, 192, 3);
  backup_wire::WriteU32(record, 196, 16);
  backup_wire::WriteU64(record, 200, 65536);
  backup_wire::WriteU64(record, 208, 1024);
  // Offsets 128 to 191 are the whole 64-byte processor text. With no terminator inside, the reader
  // has to stop at the field's span.
  std::fill(record.begin() + 128, record.begin() + 192, 'p');  // fills its field, no NUL
  const SysInfo info(RecordOf<_PARAM_OSTWAIN_CLIENT_GESYSINFO>(record));
  EXPECT_EQ(info.GetManufacturer(), "Contoso");
  EXPECT_EQ(info.GetProcessorText(), std::string(64, 'p')) << "ends where the next field begins";
  EXPECT_EQ(info.GetProcessorSpeed(), 3u);
  EXPECT_EQ(info.GetProcessorCount(), 16u);
  EXPECT_EQ(info.GetTotalMemory(), 65536u);
  EXPECT_EQ(info.GetFreeMemory(), 1024u);
}

// Builds one job record by raw offsets, so the getters are checked against the byte layout and not
// against their own constants. Type, kind and the two progress counters vary; the other fields are
// fixed.
Bytes Job(uint8_t type, uint32_t kind, uint64_t done, uint64_t total) {
  Bytes record(tagPAIREDPERFINFO::kSize);
  Text(record, 0, 520, "web01");
  Text(record, 520, 128, "web01@hv01");
  Text(record, 648, 64, "job-7");
  record[712] = type;
  backup_wire::WriteU32(record, 713, kind);
  backup_wire::WriteU32(record, 717, 7);
  // Two 16-bit fields packed in one word: 2026 in the low half and month 12 in the high half. The
  // next word holds weekday 0 and day 17 the same way.
  backup_wire::WriteU32(record, 721, 2026 | (12u << 16));  // year, month
  backup_wire::WriteU32(record, 725, 0 | (17u << 16));     // day of week, day
  backup_wire::WriteU32(record, 785, 1);
  // 3 << 30 is 3221225472, more than a signed 32-bit number can hold.
  backup_wire::WriteU64(record, 877, 3ull << 30);
  record[893] = 5;
  backup_wire::WriteU64(record, 982, done);
  backup_wire::WriteU64(record, 990, total);
  return record;
}

TEST_F(BackupRecordsValues, JobsProgressAndTexts) {
  BACKUP_SERVER_CLIENT_INFO agent;
  // The agent id comes from this client record, not from the job bytes: 12 written at offset 4 is
  // what GetAgentID returns below.
  backup_wire::WriteU32(agent.bytes, 4, 12);
  // Percent is rounded down: 1023 of 1024 is 99.9 and gives 99, so 100 appears when the job is
  // complete. A total of 0 gives percent 0 with an empty text, whatever the done count, which
  // keeps "unknown" apart from a real 0.
  const struct {
    uint64_t done;
    uint64_t total;
    int32_t percent;
    const char* text;
  } progress[] = {{512, 1024, 50, "50"},
                  {1023, 1024, 99, "99"},
                  {0, 0, 0, ""},
                  {5, 0, 0, ""},
                  {1024, 1024, 100, "100"}};
  for (const auto& p : progress) {
    const JobInfo job(RecordOf<tagPAIREDPERFINFO>(Job(1, 0, p.done, p.total)), agent);
    EXPECT_EQ(job.GetPercent(), p.percent) << p.done << "/" << p.total;
    EXPECT_EQ(job.GetPercentText(), p.text);
  }
  const JobInfo job(RecordOf<tagPAIREDPERFINFO>(Job(1, 2, 0, 1)), agent);
  EXPECT_EQ(job.GetMachineName(), "web01");
  EXPECT_EQ(job.GetMachineIdentifier(), "web01@hv01");
  EXPECT_EQ(job.GetJobKey(), "job-7");
  EXPECT_EQ(job.GetID(), 7u);
  EXPECT_EQ(job.GetAgentID(), 12u);
  EXPECT_TRUE(job.IsPeriodical());
  EXPECT_EQ(job.GetMachineSize(), 3ull << 30);
  EXPECT_EQ(job.GetStatus(), 5);
  EXPECT_EQ(job.GetLastRunTime().wYear, 2026);
  EXPECT_EQ(job.GetLastRunTime().wMonth, 12);
  EXPECT_EQ(job.GetLastRunTime().wDay, 17);
  // Type 1 reads as a backup, while 2 and 0 both read as a restore. Kinds 0 and 1 share the
  // caption "Base". A restore has no kind text, even for kind 3 or 5.
  const struct {
    uint8_t type;
    uint32_t kind;
    const char* typeText;
    const char* kindText;
  } texts[] = {{1, 0, "Backup", "Base"},
               {1, 1, "Backup", "Base"},
               {1, 2, "Backup", "Increment"},
               {2, 5, "Restore", ""},
               {0, 3, "Restore", ""}};
  for (const auto& t : texts) {
    const JobInfo other(RecordOf<tagPAIREDPERFINFO>(Job(t.type, t.kind, 0, 0)), agent);
    EXPECT_EQ(other.GetJobTypeText(), t.typeText) << int(t.type);
    EXPECT_EQ(other.GetBackupKindText(), t.kindText) << t.kind;
  }
}

TEST_F(BackupRecordsValues, AMailRuleReadsBackWhatWasSent) {
  const std::optional<MailNotificationRule> sent = MailNotificationRule::Make(
      "smtp.example.org", "backup@example.org", "admin@example.org", 587);
  ASSERT_TRUE(sent.has_value());
  // Make fills in the sent kind itself, as 2, and leaves the first word at 0; neither is an
  // argument.
  EXPECT_EQ(sent->U32(_PARAM_OSQ_MAIL_NOTIFICATION_RULE::kSentKindOffset), 2u);
  EXPECT_EQ(sent->U32(0), 0u);
  // As the server answers it: the same bytes in a payload.
  const MailNotificationRule received(
      RecordOf<_PARAM_OSQ_MAIL_NOTIFICATION_RULE>(Bytes(sent->bytes.begin(), sent->bytes.end())));
  EXPECT_EQ(received.GetSmtpHost(), "smtp.example.org");
  EXPECT_EQ(received.GetMailFrom(), "backup@example.org");
  EXPECT_EQ(received.GetRecipient(), "admin@example.org");
  EXPECT_EQ(received.GetSmtpPort(), 587u);
  // The host may take 259 bytes, as the last of its 260 is kept for the NUL. A text of 260 is
  // refused whole.
  EXPECT_FALSE(MailNotificationRule::Make(std::string(260, 'h'), "a", "b", 25).has_value());
  EXPECT_TRUE(MailNotificationRule::Make(std::string(259, 'h'), "a", "b", 25).has_value());
  // A character of two bytes whose second byte would fall on the NUL: refused, not cut.
  EXPECT_FALSE(
      MailNotificationRule::Make("h", std::string(258, 'a') + "\xC3\xA9", "b", 25).has_value());
}

// The log layout: a 32-bit length at 0, then the text from offset 260. The length is passed apart
// from the data so that tests can make the two disagree.
Bytes Logs(uint32_t length, const std::string& data) {
  Bytes payload(260);
  backup_wire::WriteU32(payload, 0, length);
  payload.insert(payload.end(), data.begin(), data.end());
  return payload;
}

class BackupRecordsLogReceiver : public BackupRecordsValues {
 protected:
  // Sends one message with its own pending command and returns that command, so a test can look at
  // its completion and response. An empty payload goes in as a null pointer with size 0.
  SharedPtr<QuarlenCommand> Deliver(uint32_t code, const Bytes& payload,
                                    uint32_t commandCode = OSQ_CLIENT_GET_LOGS) {
    const SharedPtr<QuarlenCommand> command = Pending(commandCode);
    receiver_.Notify(code, 0, 0, payload.empty() ? nullptr : payload.data(),
                     static_cast<uint32_t>(payload.size()), command);
    return command;
  }
  std::string Data() const {
    const SharedPtr<BreviskLogReceiver::LogData> data = receiver_.GetData();
    return data.Get() != nullptr ? std::string(data->begin(), data->end()) : "<none>";
  }
  BreviskLogReceiver receiver_;
};

TEST_F(BackupRecordsLogReceiver, KeepsTheLastLogAndNeverMarksItsCommandHandled) {
  EXPECT_EQ(Data(), "<none>");
  SharedPtr<QuarlenCommand> command = Deliver(OSQ_CLIENT_LOGS, Logs(5, "first"));
  EXPECT_TRUE(command->GetCompletionEvent().IsSet());
  EXPECT_TRUE(command->GetResponse()->IsSucceeded());
  EXPECT_FALSE(command->IsHandled()) << "it stays registered for a further log";
  // Kept across the next delivery: the receiver must put a new buffer in place, since writing into
  // the old one would change what this holder reads.
  const SharedPtr<BreviskLogReceiver::LogData> first = receiver_.GetData();
  Deliver(OSQ_CLIENT_LOGS, Logs(6, "second"));
  EXPECT_EQ(Data(), "second");
  EXPECT_EQ(receiver_.GetSize(), 6u);
  EXPECT_EQ(std::string(first->begin(), first->end()), "first") << "a buffer handed out stays";
  Deliver(OSQ_CLIENT_LOGS, Logs(0, ""));
  EXPECT_EQ(Data(), "") << "n = 0: an empty buffer";
  EXPECT_EQ(receiver_.GetSize(), 0u);
  Deliver(OSQ_CLIENT_LOGS, Logs(3, "abc"));
  // Without a payload the command completes but the stored log stays, unlike the length 0 above,
  // which replaces it with an empty one.
  command = Deliver(OSQ_CLIENT_LOGS, {});
  EXPECT_TRUE(command->GetCompletionEvent().IsSet()) << "no payload still completes";
  EXPECT_EQ(Data(), "abc");
}

// A refused log neither completes its command nor touches the stored one.
TEST_F(BackupRecordsLogReceiver, ALogLongerThanItsPayloadIsDropped) {
  Deliver(OSQ_CLIENT_LOGS, Logs(3, "old"));
  // The first claims 4 bytes and carries 3. The second guards against wrapping: 260 + 0xFFFFFFFF
  // in 32 bits is 259, which would pass a check against the 263 bytes present. The last two are
  // shorter than the 260-byte header.
  const Bytes lying[] = {Logs(4, "abc"), Logs(0xFFFFFFFF, "abc"), Bytes(259), Bytes(1)};
  for (const Bytes& payload : lying) {
    const SharedPtr<QuarlenCommand> command = Deliver(OSQ_CLIENT_LOGS, payload);
    EXPECT_FALSE(command->GetCompletionEvent().IsSet()) << payload.size();
    EXPECT_EQ(Data(), "old");
  }
  Bytes extra = Logs(2, "abc");
  Deliver(OSQ_CLIENT_LOGS, extra);
  EXPECT_EQ(Data(), "ab") << "bytes beyond n are not read";
}

// Status 0 completes with result 0. Status 1 completes as a failure whose result depends on the
// code: 1001 gives 3, while 2 gives 1. Status 2, and any status here for another command, leaves
// the command alone.
TEST_F(BackupRecordsLogReceiver, StatusMessagesCompleteOnlyTheGetLogsCommand) {
  const struct Case {
    uint32_t command;
    uint32_t status;
    int32_t code;
    bool completes;
    int32_t result;
    const char* message;
  } cases[] = {{OSQ_CLIENT_GET_LOGS, 0, 0, true, 0, ""},
               {OSQ_CLIENT_GET_LOGS, 2, 0, false, 1, ""},
               {OSQ_CLIENT_GET_LOGS, 1, 1001, true, 3, "The operation failed! agent offline"},
               {OSQ_CLIENT_GET_LOGS, 1, 2, true, 1, "The operation failed! agent offline"},
               {OSQ_CLIENT_GET_INFO, 1, 1001, false, 1, ""},
               {OSQ_CLIENT_GET_INFO, 0, 0, false, 1, ""}};
  for (const Case& c : cases) {
    const SharedPtr<QuarlenCommand> command =
        Deliver(OSQ_STATUS_MSG, Status(c.status, c.code, "agent offline"), c.command);
    // Completion has to be checked as well as the result, because an untouched command also shows
    // result 1.
    EXPECT_EQ(command->GetCompletionEvent().IsSet(), c.completes)
        << std::hex << c.command << " " << c.status;
    EXPECT_FALSE(command->IsHandled());
    EXPECT_EQ(command->GetResponse()->GetResult(), c.result);
    EXPECT_EQ(command->GetResponse()->GetMessage(), c.message);
  }
}

}  // namespace
