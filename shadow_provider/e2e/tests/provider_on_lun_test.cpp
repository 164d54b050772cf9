// The provider object driven step by step in this process against volume E: on the LUN: the
// preparation's waits on the injectable clock, the agent's abort request and the signals that
// settle it, refusals of the disk, and the volume check.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/ptr.h"
#include "platform/com/runtime.h"
#include "platform/iscsi/disk_pass_through/disk_pass_through.h"
#include "platform/os/clock.h"
#include "platform/vss/provider.h"
#include "shadow_provider/Snapwright.h"
#include "shadow_provider/e2e/tests/lun_fixture.h"
#include "shadow_provider/in_band/scsi_command.h"
#include "shadow_provider/tests/log_lines.h"
#include "tests/support/child_process.h"

namespace snapwright_test {
namespace {

constexpr VSS_ID kSet = com::MakeGuid("1A2B3C4D-5E6F-4071-8293-A4B5C6D7E8F9");
constexpr VSS_ID kSnapshot = com::MakeGuid("1A2B3C4D-5E6F-4071-8293-A4B5C6D7E8FA");
constexpr uint32_t kSnapshotId = 77;
constexpr uint32_t kWaitMs = 30000;

// Sense of a refused command: key, additional sense code and qualifier.
std::vector<uint8_t> Sense(uint8_t key, uint8_t code, uint8_t qualifier) {
  // 18 bytes of fixed-format sense: 0x70 marks a current error, and byte 7 counts the bytes after
  // it, 18 - 8 = 10. Key, code and qualifier go to bytes 2, 12 and 13, where ScsiSenseToStatus
  // reads them.
  std::vector<uint8_t> sense(18);
  sense[0] = 0x70;
  sense[2] = key;
  sense[7] = 10;
  sense[12] = code;
  sense[13] = qualifier;
  return sense;
}

std::string WaitLine(int attempt) {
  return "INFORM: Waiting 1200ms before next attempt(#" + std::to_string(attempt) +
         ") checking of \"Is snapshot prepared?\"";
}

// Waits for the log line `line` to reach the capture (within 30 s of real time, the provider
// runs on a stopped clock meanwhile).
bool AwaitLine(const StderrCapture& capture, const std::string& line) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!HasLogLine(capture.Text(), line)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Holds one provider object through two interfaces. A test that needs the agent calls StartAgent
// before Create; Begin needs Create, since it calls through provider_.
class ProviderOnLunTest : public LunTest {
 protected:
  void SetUp() override {
    LunTest::SetUp();
    initiator::InstallDiskPassThrough();
  }
  void TearDown() override {
    // Letting the object go can itself send a signal to the disk, as the kind 2 abort below shows,
    // so both references are dropped while the pass-through handler and the fixture are still in
    // place.
    set_.Reset();
    provider_.Reset();
    os::SetScsiPassThroughHandler({});
    LunTest::TearDown();
  }

  // The provider object; made after the agent started, so it attaches the agent's block.
  void Create() {
    ASSERT_EQ(CoCreateInstance(CLSID_LumivaneProvider, nullptr, CLSCTX_ALL, IID_IVssSoftwareSnapshotProvider,
                               provider_.OutVoid()),
              S_OK);
    // This is a second reference to the same object, so the object lives until both set_ and
    // provider_ are reset.
    set_ = provider_.As<IVssProviderCreateSnapshotSet>();
  }
  void StartAgent(const std::vector<std::string>& more) {
    std::vector<std::string> arguments = {"--snapshot-id", std::to_string(kSnapshotId)};
    arguments.insert(arguments.end(), more.begin(), more.end());
    std::string error;
    ASSERT_TRUE(agent_.Start(vss_test::kBin + "lumivane-vss-agent", arguments, &error,
                             test_support::ChildProcess::Input::kPipe))
        << error;
    ASSERT_TRUE(agent_.WaitForLine("ready", kWaitMs)) << agent_.output();
  }
  HRESULT Begin() {
    // BeginPrepareSnapshot takes a pointer to mutable UTF-16, hence the local copy. Copying char
    // by char widens correctly because the name is plain ASCII.
    std::u16string volume(kVolumeName.begin(), kVolumeName.end());
    return provider_->BeginPrepareSnapshot(kSet, kSnapshot, volume.data(), VSS_CTX_BACKUP);
  }

  test_support::ChildProcess agent_;
  com::Ptr<IVssSoftwareSnapshotProvider> provider_;
  com::Ptr<IVssProviderCreateSnapshotSet> set_;
};

TEST_F(ProviderOnLunTest, ThreeBusyAnswersGiveThreeWaitsOnTheClock) {
  test_support::VssScript script;
  script.prepare_busy = 4;  // BeginPrepareSnapshot's, then three of the end of preparation
  disk_.WriteScript(script);
  Create();
  ASSERT_EQ(Begin(), S_OK);
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  StderrCapture capture;
  HRESULT ended = E_FAIL;
  // EndPrepareSnapshots blocks on the stopped clock, so it runs in a thread of its own while this
  // one moves the time. `ended` is read after the join.
  std::thread end([&] { ended = set_->EndPrepareSnapshots(kSet); });
  for (int wait = 1; wait <= 3; ++wait) {
    // Once the line is out, the provider's thread goes into the wait and nowhere else.
    ASSERT_TRUE(AwaitLine(capture, WaitLine(wait))) << capture.Text();
    // Time moves once the provider's thread is blocked on the clock, so that the 1199 ms count
    // against this wait.
    clock.AwaitBlockedWaiters(1);
    clock.Advance(1199);
    // One millisecond short of 1200 there is no further send: the count is still 1, 2 or 3, the
    // number of the current wait. The capture began after Begin, so the prepare sent there is not
    // counted.
    EXPECT_EQ(CountLogLines(capture.Text(), "INFORM: Sending BeginPrepareSnapshot command to device"), wait);
    clock.Advance(1);
  }
  end.join();
  EXPECT_EQ(ended, S_OK);
  const std::string text = capture.Text();
  EXPECT_FALSE(HasLogLine(text, WaitLine(4)));
  EXPECT_EQ(CountLogLines(text, "DEBUG: SendPrepareSignal returned status: 997"), 3);
  EXPECT_EQ(CountLogLines(text, "DEBUG: SendPrepareSignal returned status: 0"), 1);
  // Five prepares in all: one from BeginPrepareSnapshot and four from the end of preparation,
  // which got three busy answers and then the final one.
  EXPECT_EQ(VendorCommands(), std::vector<std::vector<uint8_t>>(5, PrepareCdb(0)));
  EXPECT_EQ(set_->PreCommitSnapshots(kSet), S_OK);
}

TEST_F(ProviderOnLunTest, TheAgentsCommitDelayRunsOnTheClockAfterTheSignal) {
  StartAgent({"--commit-delay", "2500"});
  Create();
  ASSERT_EQ(Begin(), S_OK);
  ASSERT_EQ(set_->EndPrepareSnapshots(kSet), S_OK);
  ASSERT_EQ(set_->PreCommitSnapshots(kSet), S_OK);
  // The clock is replaced after the preparation is over, so the commit delay is what the test's
  // clock has to drive.
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  StderrCapture capture;
  HRESULT committed = E_FAIL;
  std::thread commit([&] { committed = set_->CommitSnapshots(kSet); });
  ASSERT_TRUE(AwaitLine(capture, "Sleep 2500 ms")) << capture.Text();
  clock.AwaitBlockedWaiters(1);
  EXPECT_EQ(VendorCommands().back(), SignalCdb(0, kSnapshotId));  // the signal went out first
  // At 2499 of 2500 ms the commit must still be waiting; the last millisecond lets it log "done"
  // and return.
  clock.Advance(2499);
  EXPECT_FALSE(HasLogLine(capture.Text(), "done"));
  clock.Advance(1);
  commit.join();
  EXPECT_EQ(committed, S_OK);
  EXPECT_TRUE(HasLogLine(capture.Text(), "done"));
  EXPECT_TRUE(agent_.WaitForLine("progress 5", kWaitMs)) << agent_.output();
}

// With equal match words AbortSnapshots itself sends kind 1. With words 1 and 2 it returns S_OK
// and sends nothing, and kind 2 goes out when the last reference is released. Hence the record is
// compared both before and after the two Resets.
TEST_F(ProviderOnLunTest, TheAgentsAbortVetoesThePreCommitAndASignalSettlesIt) {
  const struct {
    const char* name;
    std::vector<std::string> match;  // the agent's match words
    bool abort_sends;                // AbortSnapshots sends kind 1; else the release sends kind 2
  } cases[] = {
      {"equal match words", {}, true},
      {"different match words", {"--match-a", "1", "--match-b", "2"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The disk serves both cases, so the first case's commands have to go before the second is
    // compared.
    disk_.ClearRecord();
    StartAgent(c.match);
    Create();
    ASSERT_EQ(Begin(), S_OK);
    ASSERT_EQ(set_->EndPrepareSnapshots(kSet), S_OK);
    ASSERT_TRUE(agent_.WriteInput("abort\n"));
    // The agent has to have created its event before PreCommitSnapshots looks for an abort;
    // without this wait the call could run first and succeed.
    ASSERT_TRUE(agent_.WaitForLine("abort event created", kWaitMs)) << agent_.output();
    EXPECT_EQ(set_->PreCommitSnapshots(kSet), VSS_E_PROVIDER_VETO);
    EXPECT_TRUE(agent_.WaitForLine("progress 0 abort-requested=1", kWaitMs)) << agent_.output();
    EXPECT_EQ(set_->PreCommitSnapshots(kSet), VSS_E_PROVIDER_VETO);  // state 13 now
    EXPECT_EQ(set_->AbortSnapshots(kSet), S_OK);
    std::vector<std::vector<uint8_t>> expected = {PrepareCdb(0), PrepareCdb(0)};
    if (c.abort_sends) expected.push_back(SignalCdb(1, kSnapshotId));
    EXPECT_EQ(VendorCommands(), expected);
    set_.Reset();
    provider_.Reset();
    if (!c.abort_sends) expected.push_back(SignalCdb(2, kSnapshotId));
    EXPECT_EQ(VendorCommands(), expected);
    EXPECT_EQ(agent_.Stop(SIGTERM), 0);
  }
}

TEST_F(ProviderOnLunTest, ARefusedCommitSignalVetoesAndTheNextSignalStillGoesOut) {
  test_support::VssScript script;
  // Key 5 gives 22, code 0x20 gives 22 again and qualifier 0 changes nothing, which is the
  // WinError = 22 expected in the log.
  script.signal.sense = Sense(5, 0x20, 0);
  disk_.WriteScript(script);
  Create();
  ASSERT_EQ(Begin(), S_OK);
  ASSERT_EQ(set_->EndPrepareSnapshots(kSet), S_OK);
  ASSERT_EQ(set_->PreCommitSnapshots(kSet), S_OK);
  StderrCapture capture;
  EXPECT_EQ(set_->CommitSnapshots(kSet), VSS_E_PROVIDER_VETO);
  EXPECT_TRUE(HasLogLine(capture.Text(), "SCSI status 0x02, WinError = 22\n")) << capture.Text();
  EXPECT_TRUE(HasLogLine(capture.Text(), "CommitSnapshots(): FAILED(SendSignal())\n"));
  // An empty script takes the refusal back, so the abort that follows is answered normally.
  disk_.WriteScript({});
  EXPECT_EQ(set_->AbortSnapshots(kSet), S_OK);
  EXPECT_FALSE(HasLogLine(capture.Text(), "m_hDevice != NULL"));
  // No agent runs in this test, so the abort carries snapshot id 0 and not kSnapshotId.
  EXPECT_EQ(VendorCommands().back(), SignalCdb(1, 0));
}

TEST_F(ProviderOnLunTest, AServerThatDiesBeforeTheCommitGetsNoSnapshotReportedAndTheAbortLater) {
  Create();
  ASSERT_EQ(Begin(), S_OK);
  ASSERT_EQ(set_->EndPrepareSnapshots(kSet), S_OK);
  ASSERT_EQ(set_->PreCommitSnapshots(kSet), S_OK);
  // The server goes away between a successful pre-commit and the commit, so the signal cannot be
  // delivered and the commit has to end in a veto.
  disk_.Kill();
  EXPECT_EQ(set_->CommitSnapshots(kSet), VSS_E_PROVIDER_VETO);
  std::string error;
  ASSERT_TRUE(disk_.StartAgain(&error)) << error;
  EXPECT_EQ(set_->AbortSnapshots(kSet), S_OK);
  // The same provider object reaches the restarted server: the last vendor command recorded is the
  // abort, kind 1 with id 0.
  EXPECT_EQ(VendorCommands().back(), SignalCdb(1, 0));
}

TEST_F(ProviderOnLunTest, AVolumeIsSupportedWhenItsOneDiskAnswersTheProbe) {
  Create();
  const struct {
    const char* volume;
    std::vector<uint8_t> probe_sense;
    BOOL supported;
    const char* line;
  } cases[] = {
      {"\\\\.\\E:", {}, 1, "Volume '\\\\.\\E:' is supported by provider\n"},
      {"\\\\.\\E:", Sense(5, 0x20, 0), 0, "IsDeviceSupported failed. Error 1 for physical drive \\\\.\\PhysicalDrive1"},
      {"\\\\.\\F:", {}, 0, "'\\\\.\\F:' volume is not supported. Multiextent (spanned) volumes are not currently "
                           "supported.\n"},
      {"\\\\.\\Q:", {}, 0, "CreateFile failed. Error 2 "},
  };
  for (const auto& c : cases) {
    test_support::VssScript script;
    script.probe.sense = c.probe_sense;
    disk_.WriteScript(script);
    // A new capture for each case keeps a line logged by an earlier case from satisfying this one.
    StderrCapture capture;
    std::u16string volume(c.volume, c.volume + std::char_traits<char>::length(c.volume));
    // 2 is neither expected answer, so a call that leaves the output unwritten fails the
    // comparison.
    BOOL supported = 2;
    // The call succeeds for unsupported volumes too; the refusal is told through `supported`, even
    // when the volume cannot be opened.
    EXPECT_EQ(provider_->IsVolumeSupported(volume.data(), &supported), S_OK);
    EXPECT_EQ(supported, c.supported) << c.volume;
    EXPECT_TRUE(HasLogLine(capture.Text(), c.line)) << capture.Text();
  }
}

TEST_F(ProviderOnLunTest, TheProbesSenseIsMappedToItsError) {
  const struct {
    std::vector<uint8_t> sense;
    os::ErrorCode error;
  } cases[] = {{Sense(5, 0x20, 0), 22}, {Sense(2, 4, 7), 170}, {{}, 0}};
  for (const auto& c : cases) {
    test_support::VssScript script;
    script.probe.sense = c.sense;
    disk_.WriteScript(script);
    // Starts as the opposite of the expected answer (true for error 22, false for 0), so the check
    // proves that the probe wrote it.
    bool supported = c.error != 0;
    EXPECT_EQ(snapwright::ProbeScsiDevice("\\\\.\\PhysicalDrive1", &supported), c.error);
    EXPECT_EQ(supported, c.error == 0);
  }
  bool supported = true;
  StderrCapture capture;
  // No such drive exists, so the probe ends at the open with error 2 and still has to turn
  // `supported` to false.
  EXPECT_EQ(snapwright::ProbeScsiDevice("\\\\.\\PhysicalDrive9", &supported), 2u);
  EXPECT_FALSE(supported);
  EXPECT_TRUE(HasLogLine(capture.Text(), "m_hDevice == INVALID_HANDLE_VALUE. Device open error (device path: "
                                         "\\\\.\\PhysicalDrive9). WinError = 2\n"))
      << capture.Text();
}

}  // namespace
}  // namespace snapwright_test
