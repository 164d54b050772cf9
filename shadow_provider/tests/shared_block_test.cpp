// The provider's side of the agent's block and events: attached only to objects of this user
// that no one else may write, progress written whole with the event set, and nothing at all
// without an agent.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/os/named_objects.h"
#include "platform/vss/agent/shared_block.h"
#include "shadow_provider/in_band/shared_vss_block.h"
#include "shadow_provider/tests/log_lines.h"
#include "tests/support/temporary_folder.h"

namespace {

class SharedBlockTest : public ::testing::Test {
 protected:
  // The variable must be set before an object is created or opened, because the named objects are
  // files below this folder. A folder of its own keeps a test apart from other objects of the same
  // names.
  void SetUp() override { setenv(os::kRuntimeFolderVariable, folder_.Path("run").c_str(), 1); }
  void TearDown() override { unsetenv(os::kRuntimeFolderVariable); }

  // The agent's side: the block with a snapshot id, and the progress event.
  void MakeAgentObjects() {
    ASSERT_EQ(os::SharedMemory::Create(vss::kSharedBlockName, vss::kSharedBlockSize, &block_), 0u);
    ASSERT_EQ(os::NamedEvent::Create(vss::kProgressEventName, false, false, &progress_), 0u);
    vss::WriteBlockWord(block_.data(), vss::kSnapshotIdOffset, 0x1234);
    vss::WriteBlockWord(block_.data(), vss::kMatchAOffset, 9);
  }
  // Gives the file behind a named object. The seven characters cut off are the prefix "Global\",
  // so "Global\FileMappingObjectForVSS" becomes run/Global/FileMappingObjectForVSS.mapping. A
  // shorter name would make substr throw.
  std::string ObjectFile(const char* name, const char* kind) const {
    return folder_.Path("run") + "/Global/" + std::string(name).substr(7) + kind;
  }

  // Declared first and so destroyed last: the block and the event go before the folder that holds
  // their files.
  test_support::TemporaryFolder folder_{"snapwright-block"};
  os::SharedMemory block_;
  os::NamedEvent progress_;
};

TEST_F(SharedBlockTest, ProgressGoesIntoTheBlockAndSetsTheEvent) {
  MakeAgentObjects();
  snapwright::SharedVssBlock attachment;
  snapwright::BlockCopy copy{};
  attachment.Attach(&copy);
  ASSERT_FALSE(attachment.detached());
  EXPECT_EQ(snapwright::BlockWord(copy, vss::kSnapshotIdOffset), 0x1234u);
  // This word changes after Attach has filled `copy`. Were the stale copy written back whole, the
  // 7 would be lost.
  vss::WriteBlockWord(block_.data(), vss::kMatchBOffset, 7);  // the agent writes on meanwhile
  attachment.SetProgress(4, &copy);
  EXPECT_EQ(vss::ReadBlockWord(block_.data(), vss::kProgressOffset), 4u);
  EXPECT_EQ(vss::ReadBlockWord(block_.data(), vss::kMatchBOffset), 7u);  // read before the write
  // A wait of zero only polls, so the event must already be set when SetProgress returns.
  EXPECT_TRUE(progress_.Wait(0));
  attachment.Detach();
  // After Detach the call has no effect, and the block keeps the 4.
  attachment.SetProgress(6, &copy);
  EXPECT_EQ(vss::ReadBlockWord(block_.data(), vss::kProgressOffset), 4u);
}

TEST_F(SharedBlockTest, WithoutAnAgentNothingIsAttachedOrWritten) {
  test_support::StderrCapture capture;
  snapwright::SharedVssBlock attachment;
  snapwright::BlockCopy copy{};
  attachment.Attach(&copy);
  EXPECT_TRUE(attachment.detached());
  attachment.SetProgress(2, &copy);
  // The caller's copy stays unchanged too, not just the absent block.
  EXPECT_EQ(snapwright::BlockWord(copy, vss::kProgressOffset), 0u);
  EXPECT_NE(capture.Text().find("prov: Open MemMap FAILED\n"), std::string::npos) << capture.Text();
  os::NamedEvent event;
  EXPECT_FALSE(snapwright::OpenAgentEvent(vss::kAbortEventName, &event));
}

TEST_F(SharedBlockTest, ABlockShorterThanThirtyTwoBytesIsNotAttached) {
  // The block exists and belongs to this user, so its 16 bytes are the one reason to refuse it.
  ASSERT_EQ(os::SharedMemory::Create(vss::kSharedBlockName, 16, &block_), 0u);
  snapwright::SharedVssBlock attachment;
  snapwright::BlockCopy copy{};
  attachment.Attach(&copy);
  EXPECT_TRUE(attachment.detached());
}

TEST_F(SharedBlockTest, ObjectsOthersMayWriteCountAsAbsent) {
  MakeAgentObjects();
  os::NamedEvent abort;
  ASSERT_EQ(os::NamedEvent::Create(vss::kAbortEventName, true, true, &abort), 0u);
  // Mode 0622 lets group and others write, 0660 the group alone; either is enough to be ignored.
  // The owner is still this user, so the mode decides.
  ASSERT_EQ(chmod(ObjectFile(vss::kSharedBlockName, ".mapping").c_str(), 0622), 0);
  ASSERT_EQ(chmod(ObjectFile(vss::kAbortEventName, ".event").c_str(), 0660), 0);
  test_support::StderrCapture capture;
  snapwright::SharedVssBlock attachment;
  snapwright::BlockCopy copy{};
  attachment.Attach(&copy);
  EXPECT_TRUE(attachment.detached());
  os::NamedEvent opened;
  EXPECT_FALSE(snapwright::OpenAgentEvent(vss::kAbortEventName, &opened));
  const std::string text = capture.Text();
  EXPECT_NE(text.find("prov: 'Global\\FileMappingObjectForVSS' ignored: owned by user " + std::to_string(geteuid()) +
                      " with mode 622\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("'Global\\AbortSnapshotEventForVSS' ignored"), std::string::npos) << text;
  // An ignored block is then reported in the same way as one that does not exist.
  EXPECT_NE(text.find("prov: Open MemMap FAILED\n"), std::string::npos) << text;
}

}  // namespace
