// The provider object in this process, without a disk behind its volumes: the checks of the
// set's steps, the volume names it takes, its type information and its trace lines.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/ptr.h"
#include "platform/com/runtime.h"
#include "platform/com/type_info.h"
#include "platform/os/dynamic_library.h"
#include "platform/os/named_objects.h"
#include "platform/os/resources.h"
#include "platform/vss/provider.h"
#include "platform/vss/tests/coordinator_fixture.h"
#include "shadow_provider/Snapwright.h"
#include "shadow_provider/tests/log_lines.h"

namespace {

using snapwright_test::HasLogLine;
using vss_test::kLib;

constexpr VSS_ID kSet = com::MakeGuid("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
// Differs from kSet in the last digit only, so a comparison that stopped short would take the two
// for the same set.
constexpr VSS_ID kOtherSet = com::MakeGuid("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F1");
constexpr VSS_ID kSnapshot = com::MakeGuid("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F2");

// Registers the module and creates the provider through COM, as a host would. Both pointers are
// interfaces of one object, so a step taken through set_ sees the state that a call through
// provider_ left.
class ProviderObjectTest : public vss_test::CoordinatorTest {
 protected:
  void SetUp() override {
    CoordinatorTest::SetUp();
    setenv(os::kRuntimeFolderVariable, folder_.Path("run").c_str(), 1);
    // CoCreateInstance finds the class through its registered keys, so registration comes first;
    // if it fails, the assertion ends the test before provider_ is used.
    const vss_test::ProgramRun run = vss_test::RunProgram("lumivane-regsvr", {kLib + "Snapwright.so"});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    ASSERT_EQ(CoCreateInstance(CLSID_LumivaneProvider, nullptr, CLSCTX_ALL, IID_IVssSoftwareSnapshotProvider,
                               provider_.OutVoid()),
              S_OK);
    set_ = provider_.As<IVssProviderCreateSnapshotSet>();
    ASSERT_TRUE(set_);
  }
  void TearDown() override {
    // Both interfaces are released while the runtime folder and the coordinator's fixture still
    // stand, since the object they hold may need them until its end.
    set_.Reset();
    provider_.Reset();
    unsetenv(os::kRuntimeFolderVariable);
    CoordinatorTest::TearDown();
  }

  com::Ptr<IVssSoftwareSnapshotProvider> provider_;
  com::Ptr<IVssProviderCreateSnapshotSet> set_;
};

// Takes a fresh object through three steps that have no set behind them, then begins a set and
// names another one. The vetoes do not use the object up: after the aborted state a new set can
// still begin.
TEST_F(ProviderObjectTest, StepsOutOfOrderOrForAnotherSetAreVetoed) {
  test_support::StderrCapture capture;
  EXPECT_EQ(set_->PreCommitSnapshots(kSet), VSS_E_PROVIDER_VETO);
  EXPECT_TRUE(HasLogLine(capture.Text(), "PreCommitSnapshots called out of order \n"));
  EXPECT_EQ(set_->CommitSnapshots(kSet), VSS_E_PROVIDER_VETO);
  EXPECT_TRUE(HasLogLine(capture.Text(), "CommitSnapshots called out of order\n"));
  EXPECT_EQ(set_->EndPrepareSnapshots(kSet), VSS_E_PROVIDER_VETO);
  EXPECT_TRUE(HasLogLine(capture.Text(), "EndPrepareSnapshots called out of order \n"));
  EXPECT_TRUE(HasLogLine(capture.Text(), "\nState is now VSS_SS_ABORTED"));

  // A volume the tables do not hold: the prepare command cannot be sent, but the set began.
  std::u16string volume = u"\\\\?\\Volume{00000000-0000-0000-0000-000000000001}\\";
  EXPECT_EQ(provider_->BeginPrepareSnapshot(kSet, kSnapshot, volume.data(), VSS_CTX_BACKUP),
            VSS_E_UNEXPECTED_PROVIDER_ERROR);
  EXPECT_EQ(volume.back(), u'\\');  // the caller's text stays as it was
  EXPECT_TRUE(HasLogLine(capture.Text(), "hDevice == INVALID_HANDLE_VALUE"));
  // The number is VSS_E_UNEXPECTED_PROVIDER_ERROR, 0x8004230F, printed as a signed 32-bit integer.
  EXPECT_TRUE(HasLogLine(capture.Text(), "WARNING: SendPrepareSignal returned HResult = -2147212529"));
  // The complaint is now about the set and no longer about the order, which shows that the failed
  // BeginPrepareSnapshot did move the object into the new set.
  EXPECT_EQ(set_->EndPrepareSnapshots(kOtherSet), VSS_E_PROVIDER_VETO);
  EXPECT_TRUE(HasLogLine(capture.Text(), "Unexpected snapshot set ID during EndPrepareSnapshots \n"));
}

TEST_F(ProviderObjectTest, VolumeNamesAreCopiedAndOverlongOnesRefused) {
  const std::u16string base = u"\\\\?\\Volume{";
  // The base has 11 characters, so this is 11 + 256 + 1 = 268 with its backslash and 267 without.
  // The overlong name is 11 + 257 = 268 characters with no backslash to lose. Both have the same
  // length, and only the closing backslash decides which one fits.
  std::u16string longest = base + std::u16string(267 - base.size(), u'a') + u"\\";
  std::u16string overlong = base + std::u16string(268 - base.size(), u'a');
  test_support::StderrCapture capture;
  EXPECT_EQ(provider_->BeginPrepareSnapshot(kSet, kSnapshot, overlong.data(), 0), E_INVALIDARG);
  EXPECT_EQ(provider_->BeginPrepareSnapshot(kSet, kSnapshot, nullptr, 0), E_INVALIDARG);
  BOOL supported = 1;
  // The same name that makes BeginPrepareSnapshot fail is a plain "no" here: the call succeeds and
  // clears the flag. The flag starts at 1, so the 0 must have been written by the call.
  EXPECT_EQ(provider_->IsVolumeSupported(overlong.data(), &supported), S_OK);
  EXPECT_EQ(supported, 0);
  EXPECT_EQ(provider_->IsVolumeSupported(nullptr, nullptr), E_POINTER);
  // Names that are no volume, or that a careless log would take for its format, are refused or
  // not supported, and logged as they are.
  const std::u16string hostile[] = {u"", u"\\", u"%s%n%s%n\\", std::u16string(1, char16_t(0xD800)) + u"X:"};
  // Copied in each round, because the methods take a pointer to writable text and the table is
  // const.
  for (std::u16string name : hostile) {
    const HRESULT begun = provider_->BeginPrepareSnapshot(kSet, kSnapshot, name.data(), 0);
    EXPECT_TRUE(begun == E_INVALIDARG || begun == VSS_E_UNEXPECTED_PROVIDER_ERROR) << begun;
    EXPECT_EQ(provider_->IsVolumeSupported(name.data(), &supported), S_OK);
    EXPECT_EQ(supported, 0);
  }
  // The percent signs come out literally, and the closing backslash is gone because the log shows
  // the kept copy, not the caller's text.
  EXPECT_NE(capture.Text().find("prov: INFORM: Sending SendPrepareSignal command to device (%s%n%s%n)\r\n"),
            std::string::npos);
  EXPECT_EQ(provider_->BeginPrepareSnapshot(kSet, kSnapshot, const_cast<char16_t*>(u""), 0), E_INVALIDARG);

  // 267 characters after the backslash is taken off fit; the same name again is found, with or
  // without its backslash.
  EXPECT_EQ(provider_->BeginPrepareSnapshot(kSet, kSnapshot, longest.data(), 0), VSS_E_UNEXPECTED_PROVIDER_ERROR);
  EXPECT_EQ(longest.size(), 268u);
  // The call before this one failed at the device but kept the name, so the repeat finds it and
  // succeeds without a new prepare command.
  EXPECT_EQ(provider_->BeginPrepareSnapshot(kSet, kSnapshot, longest.data(), 0), S_OK);
  longest.pop_back();
  EXPECT_EQ(provider_->BeginPrepareSnapshot(kSet, kSnapshot, longest.data(), 0), S_OK);
  // Two, for the two repeats; the first call with this name had nothing to find.
  EXPECT_EQ(snapwright_test::CountLogLines(capture.Text(), "FindVolume ok -> throw S_OK"), 2);
}

// An abort is not held back by the order of steps, so on a new object it gets as far as SS_OPEN
// and fails there on the empty volume list. The missing SS_SEND line shows that it ended at that
// point.
TEST_F(ProviderObjectTest, ASignalWithoutAVolumeFailsBeforeAnyDeviceCall) {
  test_support::StderrCapture capture;
  EXPECT_EQ(set_->AbortSnapshots(kSet), VSS_E_UNEXPECTED_PROVIDER_ERROR);
  const std::string text = capture.Text();
  EXPECT_TRUE(HasLogLine(text, "AbortSnapshots() setId = {0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0} ...")) << text;
  EXPECT_TRUE(HasLogLine(text, "SS_OPEN (volumes = 0)")) << text;
  EXPECT_TRUE(HasLogLine(text, "m_vSnapshotInfo.size() < 1")) << text;
  EXPECT_TRUE(HasLogLine(text, "AbortSnapshots(): FAILED(SendSignal())\n")) << text;
  EXPECT_FALSE(HasLogLine(text, "SS_SEND")) << text;
}

// Mixes calls that succeed with a vetoed one, so the exit line is checked on an early return as
// well. The output variables start nonzero to show that the calls really write them.
TEST_F(ProviderObjectTest, EveryCallIsTracedOnEveryPath) {
  test_support::StderrCapture capture;
  BOOL present = 1;
  LONG compatibility = 1;
  IVssEnumObject* enumeration = reinterpret_cast<IVssEnumObject*>(1);
  IVssAsync* operation = reinterpret_cast<IVssAsync*>(1);
  EXPECT_EQ(provider_->SetContext(0), S_OK);
  EXPECT_EQ(provider_->IsVolumeSnapshotted(nullptr, &present, &compatibility), S_OK);
  // The bitwise or is 0 only when both outputs are 0.
  EXPECT_EQ(present | compatibility, 0);
  EXPECT_EQ(provider_->Query(GUID_NULL, VSS_OBJECT_NONE, VSS_OBJECT_SNAPSHOT, &enumeration), S_OK);
  // Release would run on address 1 if Query had left the pointer alone, so this line also relies
  // on the output being written.
  if (enumeration) enumeration->Release();
  EXPECT_EQ(provider_->QueryRevertStatus(nullptr, &operation), S_OK);
  EXPECT_EQ(operation, nullptr);
  // Succeeds on an object that has begun no set, while CommitSnapshots in the same state is
  // vetoed.
  EXPECT_EQ(set_->PostFinalCommitSnapshots(kSet), S_OK);
  EXPECT_EQ(set_->CommitSnapshots(kSet), VSS_E_PROVIDER_VETO);
  const std::string text = capture.Text();
  for (const char* name : {"SetContext", "IsVolumeSnapshotted", "Query", "QueryRevertStatus",
                           "PostFinalCommitSnapshots", "CommitSnapshots"}) {
    const std::string qualified = std::string("CLumivaneProvider::") + name;
    // Exactly one, so a doubled line fails as well as a missing one. CountLogLines expects the CR
    // LF right after the name, which keeps "Query" from matching the line of "QueryRevertStatus".
    EXPECT_EQ(snapwright_test::CountLogLines(text, ">->-> " + qualified), 1) << name;
    EXPECT_EQ(snapwright_test::CountLogLines(text, "<-<-< " + qualified), 1) << name;
  }
  // This text has three colons and the one for CommitSnapshots two; both are matched literally.
  EXPECT_NE(text.find("\nCLumivaneProvider:::SetContext \n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nCLumivaneProvider::CommitSnapshots \n"), std::string::npos) << text;
  // The provider was created in SetUp, before this capture began, so the line comes from one of
  // the calls in this test.
  EXPECT_TRUE(HasLogLine(text, "Created object"));
  EXPECT_TRUE(HasLogLine(text, "returning 0x00000000"));
}

TEST_F(ProviderObjectTest, TheDualInterfaceAnswersFromTheTypeLibrary) {
  com::Ptr<ILumivaneProvider> dual = provider_.As<ILumivaneProvider>();
  ASSERT_TRUE(dual);
  UINT count = 0;
  EXPECT_EQ(dual->GetTypeInfoCount(&count), S_OK);
  // One is how IDispatch says that type information is available, and index 0 below is its only
  // valid index.
  EXPECT_EQ(count, 1u);
  com::Ptr<ITypeInfo> info;
  EXPECT_EQ(dual->GetTypeInfo(0, 0, info.Out()), S_OK);
  EXPECT_TRUE(info);
  std::u16string name = u"Anything";
  LPOLESTR names[] = {name.data()};
  DISPID id = 0;
  // The interface has no members of its own, so a lookup of any such name must end as unknown.
  EXPECT_EQ(dual->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
}

// Every member of the provider's interfaces with bad arguments: null out-pointers, identifiers
// nobody gave, empty, blank and huge volume names, names without a volume's form, counts and
// contexts out of range, a property value of a wrong type. The interfaces have no type
// information (only the dual one has, and it has no members), so the table names each member.
// Each call answers (a veto, a refusal or a result), the provider goes on answering, and built
// with the sanitizers none of them touches memory it must not.
TEST_F(ProviderObjectTest, EveryMemberAnswersBadArguments) {
  com::Ptr<IVssProviderNotifications> notifications = provider_.As<IVssProviderNotifications>();
  ASSERT_TRUE(notifications);
  using namespace std::string_view_literals;
  // The last name is built from a view so that the string holds the characters after its NUL; a
  // method that gets only the pointer sees the text end at "{a".
  std::vector<std::u16string> names = {u"", u"   ", u"C:\\", u"\\\\?\\Volume{}\\", std::u16string(100000, u'v'),
                                       std::u16string(u"\\\\?\\Volume{a\0b}\\"sv)};
  // Holds pointers into the strings of `names`, so that vector must neither change nor go away
  // while the calls run. With the null one there are seven volumes.
  std::vector<VSS_PWSZ> volumes = {nullptr};
  for (std::u16string& name : names) volumes.push_back(name.data());
  const VSS_ID ids[] = {GUID_NULL, kSet, kOtherSet};
  const LONG numbers[] = {-1, 0, 1, std::numeric_limits<LONG>::max(), std::numeric_limits<LONG>::min()};
  test_support::StderrCapture capture;  // the provider's trace
  int calls = 0;
  // Accepts every result but E_UNEXPECTED. The methods turn their own unexpected failures into
  // S_FALSE or E_OUTOFMEMORY, so that code is read as an exception that got past them.
  auto answered = [&](const char* member, HRESULT hr) {
    ++calls;
    EXPECT_NE(hr, E_UNEXPECTED) << member << ": an exception escaped";
  };
  // One object serves all rounds, so each identifier meets the state that the previous one left
  // behind.
  for (const VSS_ID id : ids) {
    for (const LONG number : numbers) {
      answered("SetContext", provider_->SetContext(number));
      answered("PostCommitSnapshots", set_->PostCommitSnapshots(id, number));
      answered("DeleteSnapshots", provider_->DeleteSnapshots(id, static_cast<VSS_OBJECT_TYPE>(number), 1,
                                                             nullptr, nullptr));
      answered("Query",
               provider_->Query(id, static_cast<VSS_OBJECT_TYPE>(number), VSS_OBJECT_SNAPSHOT, nullptr));
      VARIANT value;
      VariantInit(&value);
      // In COM a null BSTR stands for an empty string. It owns no memory, so the VARIANT needs no
      // clearing.
      value.vt = VT_BSTR;
      value.bstrVal = nullptr;
      answered("SetSnapshotProperty",
               provider_->SetSnapshotProperty(id, static_cast<VSS_SNAPSHOT_PROPERTY_ID>(number), value));
    }
    answered("GetSnapshotProperties", provider_->GetSnapshotProperties(id, nullptr));
    answered("RevertToSnapshot", provider_->RevertToSnapshot(id));
    for (VSS_PWSZ volume : volumes) {
      answered("BeginPrepareSnapshot", provider_->BeginPrepareSnapshot(id, id, volume, -1));
      BOOL flag = 0;
      LONG compatibility = 0;
      answered("IsVolumeSupported", provider_->IsVolumeSupported(volume, nullptr));
      answered("IsVolumeSupported", provider_->IsVolumeSupported(volume, &flag));
      answered("IsVolumeSnapshotted", provider_->IsVolumeSnapshotted(volume, nullptr, nullptr));
      answered("IsVolumeSnapshotted", provider_->IsVolumeSnapshotted(volume, &flag, &compatibility));
      answered("QueryRevertStatus", provider_->QueryRevertStatus(volume, nullptr));
    }
    // The steps follow the volume calls, so they run after attempts to begin a set with the same
    // identifier. PostCommitSnapshots is not among them because the loop over the numbers calls it
    // with each count.
    answered("EndPrepareSnapshots", set_->EndPrepareSnapshots(id));
    answered("PreCommitSnapshots", set_->PreCommitSnapshots(id));
    answered("CommitSnapshots", set_->CommitSnapshots(id));
    answered("PreFinalCommitSnapshots", set_->PreFinalCommitSnapshots(id));
    answered("PostFinalCommitSnapshots", set_->PostFinalCommitSnapshots(id));
    answered("AbortSnapshots", set_->AbortSnapshots(id));
  }
  answered("OnLoad", notifications->OnLoad(nullptr));
  answered("OnLoad", notifications->OnLoad(provider_.get()));
  answered("OnUnload", notifications->OnUnload(1));
  // Each identifier makes 5 x 5 calls over the numbers, 2 single ones, 7 x 6 over the volumes and
  // 6 steps, 75 in all. Three identifiers and the last three calls give 228, so the bound fails if
  // a loop is skipped.
  EXPECT_GT(calls, 200);
  // It still answers a plain question.
  BOOL supported = 1;
  // Asks about "C:\" and requires only that the call succeeds; whether the volume is supported
  // does not matter here.
  EXPECT_TRUE(SUCCEEDED(provider_->IsVolumeSupported(names[2].data(), &supported)));
}

// Calls the module's exported functions directly, without registration or COM's own lookup in
// between.
TEST(SnapwrightModuleTest, OnlyItsOwnClassIsServed) {
  os::DynamicLibrary library;
  ASSERT_EQ(library.Open(kLib + "Snapwright.so"), os::kErrorSuccess) << library.error_text();
  auto get = library.FunctionNamed<DllGetClassObjectFunction>("DllGetClassObject");
  ASSERT_TRUE(get);
  void* object = nullptr;
  EXPECT_EQ(get(CLSID_VSSCoordinator, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
  // The class is the right one here, so the error can only come from the null output pointer.
  EXPECT_EQ(get(CLSID_LumivaneProvider, IID_IClassFactory, nullptr), E_POINTER);
  EXPECT_TRUE(os::FindLibraryResource(library, "TYPELIB", 1u));
  auto can_unload = library.FunctionNamed<DllCanUnloadNowFunction>("DllCanUnloadNow");
  ASSERT_TRUE(can_unload);
  // S_OK is COM's answer for a module with no live object or lock, so the refused requests above
  // have left nothing behind.
  EXPECT_EQ(can_unload(), S_OK);
}

// The texts a file browser's properties page shows of the module: its project name and version.
TEST(ShadowProviderResources, TheModuleCarriesItsNameAndVersion) {
  os::DynamicLibrary library;
  ASSERT_EQ(library.Open(kLib + "Snapwright.so"), os::kErrorSuccess) << library.error_text();
  // 6 and 16 are the Windows resource types for strings and for version information.
  const std::optional<std::string_view> name = os::FindLibraryResource(library, 6u, 100u);
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, "Snapwright");
  const std::optional<std::string_view> version = os::FindLibraryResource(library, 16u, 1u);
  ASSERT_TRUE(version);
  EXPECT_EQ(*version,
            "FileVersion=1.0.0.1\nProductVersion=1.0.0.1\nInternalName=Snapwright.dll\n"
            "OriginalFilename=Snapwright.dll\n");
  EXPECT_FALSE(os::FindLibraryResource(library, 6u, 101u)) << "string 100 is its only string";
}

}  // namespace
