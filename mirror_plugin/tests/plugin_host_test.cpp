/*
 * Drives the plug-in library first through the device host and then through its bare entry points.
 * The host test runs one full life, from load to shutdown, and then compares the collected log
 * with a complete expected sequence and the stderr text with selected lines. The later tests load
 * the module themselves; those built on EntryPointTest get it initialised before the body runs and
 * closed once afterwards. Plug-in log lines reach the fixture through the logger given at
 * initialisation, so calls made before that leave nothing to check.
 */
#include <cinttypes>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/stderr_capture.h"
#include "mirror_plugin/tests/plugin_fixture.h"
#include "platform/storage_service/plugin_api/pair_codec.h"
#include "platform/storage_service/plugin_api/status.h"

namespace duplane::testing {
namespace {

using storage_service::PluginModule;

TEST_F(PluginFixture, TheHostLoadsInitialisesQueriesEnumeratesAndClosesThePlugin) {
  // Several values come back in the checks below: loglevel 2 as dbg_level = 2, volumes yes as
  // Volumes = 1, alua_unavalable_state as node_shutdown_type = alua. Of the two imagedir pairs,
  // the first supplies DefImageDir, its path ending in a backslash.
  const ssc::Pairs keys = {
      {"vendorid", "LUMIVANE"},
      {"productid", "MIRRORED DEVICE!"},
      {"revisionlevel", "0200"},
      {"imagedir", "C:\\images|cdfvm|images|img,lvdsk"},
      {"imagedir", "D:\\more|f|more|img"},
      {"volumes", "yes"},
      {"symlink", "vol"},
      {"loglevel", "2"},
      {"transport", "auto"},
      {"rpl_threshold", "0x100"},
      {"node_shutdown_type", "alua_unavalable_state"},
  };
  // The capture must exist before LoadPlugin, because the start-up banner checked at the end goes
  // to stderr while the plug-in initialises.
  test_support::StderrCapture trace;
  std::string error;
  const auto type = Host().LoadPlugin(DuplanePath(), keys, &error);
  ASSERT_TRUE(type) << error;
  EXPECT_EQ(*type, "Du Plane");

  // No device was created, so both lists are empty. The flag shows up in the log as force: 0 for
  // this call and force: 1 for the next.
  const auto listed = Host().Enumerate("Du Plane", false);
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());
  const auto rescanned = Host().Enumerate("Du Plane", true);
  ASSERT_TRUE(rescanned);
  EXPECT_TRUE(rescanned->empty());
  // Shutdown comes before the messages are read, so that the two DeinitializeModule lines are
  // among them.
  Host().Shutdown();

  // The host asks the type name before it hands over the logger; that call goes unlogged.
  const std::vector<std::string> expected = {
      "PLUGIN Logging level is set to 2.\r\n",
      "PLUGIN SscPort_InitEx: this system has no volume functions; no volume devices are "
      "offered.\r\n",
      "TRACE >>> CHADevice::initialize_module\r\n",
      "TRACE CHADevice::initialize_module: Params(...) ENTERed\r\n",
      // The user-mode initiator's transport loads the library for the module.
      "TRACE >>> CISCSITransport::CISCSITransport\r\n",
      "TRACE <<< CISCSITransport::CISCSITransport\r\n",
      "TRACE >>> CNIXInitiatorISCSITransport::CoreInitialization\r\n",
      "TRACE <<< CNIXInitiatorISCSITransport::CoreInitialization\r\n",
      "TRACE >>> CNIXInitiatorISCSITransport::UnmountTarget\r\n",
      "TRACE <<< CNIXInitiatorISCSITransport::UnmountTarget\r\n",
      "TRACE >>> CISCSITransport::~CISCSITransport\r\n",
      "TRACE <<< CISCSITransport::~CISCSITransport\r\n",
      "TRACE <<< CHADevice::initialize_module\r\n",
      // The host asks whether the module runs writes on the connections' readers.
      "PLUGIN >> dev 0x0000000000000000\r\n",
      "PLUGIN Received control command for plugin\r\n",
      "PLUGIN force: 0\r\n",
      "PLUGIN force: 1\r\n",
      "TRACE >>> CHADevice::DeinitializeModule\r\n",
      "TRACE <<< CHADevice::DeinitializeModule\r\n",
  };
  // The parameter line's addresses differ from run to run; its other values do not.
  const std::string params = "TRACE CHADevice::initialize_module: Params(";
  std::vector<std::string> plugin_lines;
  for (const std::string& m : Messages()) {
    // Lines with the SERVICE prefix take no part in the comparison.
    if (m.rfind("SERVICE ", 0) == 0) continue;
    if (m.rfind(params, 0) == 0) {
      EXPECT_NE(m.find(", dbg_level = 2, "), std::string::npos) << m;
      EXPECT_NE(m.find(", scsi_transport_type = 3, node_shutdown_type = alua) ENTERed"),
                std::string::npos)
          << m;
      // A doubled prefix would mean that an address already printed with 0x was given another one.
      EXPECT_EQ(m.find("0x0x"), std::string::npos) << m;
      plugin_lines.push_back(params + "...) ENTERed\r\n");
      continue;
    }
    plugin_lines.push_back(m);
  }
  // Whole vectors are compared, so an extra, missing or reordered plug-in line fails the test.
  EXPECT_EQ(plugin_lines, expected);

  const std::string banner = trace.Text();
  // Each text is only searched for, which leaves other banner output free to change. ExeDir is
  // matched up to its opening quote, as the path depends on where the test runs.
  for (const char* line : {"HA: SscPort_InitEx: OS major version more then 5, then will be used "
                           "internal transport.",
                           "\tVendorId  = 'LUMIVANE'\r\n", "\tProductId = 'MIRRORED DEVICE!'\r\n",
                           "\tRevision  = '0200'\r\n", "\tDefImageDir  = 'C:\\images\\'\r\n",
                           "\tVolumes   = 1\r\n", "\tExeDir    = '"}) {
    EXPECT_NE(banner.find(line), std::string::npos) << line << "\nin\n" << banner;
  }
}

// Follows the initialisation count through 0, 1, 2, 1, 0, one surplus Done, and then the same
// climb and fall again.
TEST_F(PluginFixture, InitialisationIsCountedAndAFailedFirstOneIsNot) {
  auto module = LoadModule();
  ASSERT_TRUE(module);
  const storage_service::PluginEntryPoints& entry = module->entry();
  EXPECT_EQ(entry.Init(), ssc::kInitWithoutParametersRefused);

  // Without the logger the device core refuses; the module stays uninitialised.
  int context = 0;
  const ssc::NameValuePair no_logger[] = {{"loglevel", "0"}};
  EXPECT_EQ(entry.InitEx(no_logger, 1, &storage_service::DeviceHost::Callback, &context), 87u);

  const std::string logger = LoggerPair();
  const ssc::NameValuePair with_logger[] = {{"loglevel", "1"}, {ssc::kLoggerKey, logger.c_str()}};
  test_support::StderrCapture trace;
  EXPECT_EQ(entry.InitEx(with_logger, 2, &storage_service::DeviceHost::Callback, &context), 0u);
  // This line belongs to a first initialisation. Had the refused call above been counted, this one
  // would have been the second.
  EXPECT_TRUE(Logged("PLUGIN Logging level is set to 1.\r\n"));
  // A repeated initialisation succeeds too and only raises the count; the (2) in the stderr
  // message is the new value.
  EXPECT_EQ(entry.InitEx(with_logger, 2, &storage_service::DeviceHost::Callback, &context), 0u);
  EXPECT_NE(trace.Text().find("HA: *** SscPort_InitEx: The module is already initialized (2)!\r\n"),
            std::string::npos);

  // The first Done takes the count from 2 to 1 and leaves the device core running; the next one
  // reaches 0 and deinitialises it.
  EXPECT_EQ(entry.Done(), 0u);
  EXPECT_TRUE(Logged("PLUGIN The module is still referenced (1)!\r\n"));
  EXPECT_EQ(entry.Done(), 0u);
  EXPECT_TRUE(Logged("TRACE <<< CHADevice::DeinitializeModule\r\n"));
  // One too many: the count stays at 0 (the service's logger is no longer written to), so the
  // next initialisation is a first one again.
  EXPECT_EQ(entry.Done(), 0u);
  EXPECT_FALSE(Logged("ASSERT assertion failed: main:1430 (g_InitCount==0)\r\n"));
  EXPECT_EQ(entry.InitEx(with_logger, 2, &storage_service::DeviceHost::Callback, &context), 0u);
  EXPECT_EQ(entry.InitEx(with_logger, 2, &storage_service::DeviceHost::Callback, &context), 0u);
  EXPECT_EQ(entry.Done(), 0u);
  EXPECT_TRUE(Logged("PLUGIN The module is still referenced (1)!\r\n"));
  EXPECT_EQ(entry.Done(), 0u);
}

// Gives each test a module initialised with nothing but the logger pair, so the count is 1 when
// the body starts.
class EntryPointTest : public PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    module_ = LoadModule();
    ASSERT_TRUE(module_);
    logger_ = LoggerPair();
    const ssc::NameValuePair pairs[] = {{ssc::kLoggerKey, logger_.c_str()}};
    ASSERT_EQ(module_->entry().InitEx(pairs, 1, &storage_service::DeviceHost::Callback, this), 0u);
  }
  // Done runs while the module is still loaded, since the entry points belong to it. The base
  // fixture is torn down last, after the module has gone.
  void TearDown() override {
    module_->entry().Done();
    module_.reset();
    PluginFixture::TearDown();
  }
  const storage_service::PluginEntryPoints& entry() const { return module_->entry(); }

  std::unique_ptr<PluginModule> module_;
  std::string logger_;
};

TEST_F(EntryPointTest, QueryWritesTheTypeNameAndItsTerminatorOnlyWhenItFits) {
  // The expected text includes the first '#' after the copied bytes where there is one, which
  // proves that nothing was written past the given length.
  struct Case {
    uint32_t length;
    std::string written;
  };
  // The name has 8 characters. Length 4 gives "Du P", length 8 the whole name without a
  // terminator, and only length 9 has room for the zero byte. That string is built with an
  // explicit size to keep its embedded zero.
  for (const Case& c : {Case{4, std::string("Du P") + '#'}, Case{7, "Du Plan#"},
                        Case{8, std::string("Du Plane") + '#'},
                        Case{9, std::string("Du Plane\0", 9)}}) {
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(entry().Query(c.length, buffer), 0u);
    EXPECT_EQ(std::string(buffer, c.written.size()), c.written) << c.length;
  }
  EXPECT_EQ(entry().Query(8, nullptr), ssc::kStatusInvalidParameter);
  EXPECT_TRUE(Logged("TRACE >>> SscPort_Query\r\n"));
  EXPECT_TRUE(Logged("TRACE <<< SscPort_Query\r\n"));
}

TEST_F(EntryPointTest, EnumerationOfAnEmptyListIsOneZeroEntry) {
  uint8_t buffer[16];
  // The 0xEE fill makes sure that the zeros found afterwards were written by the call.
  std::memset(buffer, 0xEE, sizeof buffer);
  uint32_t length = sizeof buffer;
  EXPECT_EQ(entry().EnumerateDevices(buffer, &length, 0), ssc::kStatusSuccess);
  EXPECT_EQ(length, 16u);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 16), std::vector<uint8_t>(16, 0));
  // The length is both input and output: with 8 offered the call fails and reports the 16 bytes it
  // needs.
  length = 8;
  EXPECT_EQ(entry().EnumerateDevices(buffer, &length, 0), ssc::kStatusBufferTooSmall);
  EXPECT_EQ(length, 16u);
  EXPECT_EQ(entry().EnumerateDevices(buffer, nullptr, 0), ssc::kStatusInvalidParameter);
}

TEST_F(EntryPointTest, HandlesThatNameNoDeviceAreRefused) {
  // The address of a local variable serves as a handle that is not null but names no device.
  int bogus = 0;
  uint32_t length = 64;
  uint8_t buffer[64];
  EXPECT_EQ(entry().GetDeviceInfo(nullptr, buffer, &length), ssc::kStatusInvalidParameter);
  // A refused query still sets the length, here from 64 to 0.
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(entry().GetDeviceInfo(&bogus, buffer, nullptr), ssc::kStatusInvalidParameter);

  EXPECT_EQ(entry().CloseEx(&bogus, 0), ssc::kStatusInvalidParameter);
  EXPECT_EQ(entry().Close(nullptr), ssc::kStatusInvalidParameter);
  // The message prints the handle as 16 upper-case hexadecimal digits, so the expected text is
  // built at run time from the address of bogus.
  char expected[64];
  std::snprintf(expected, sizeof expected, "PLUGIN Invalid device pointer (0x%016" PRIXPTR ").\r\n",
                reinterpret_cast<uintptr_t>(&bogus));
  EXPECT_TRUE(Logged(expected));
  EXPECT_TRUE(Logged("PLUGIN Invalid device pointer (0x0000000000000000).\r\n"));

  ssc::LUMIVANE_SCSI_COMMAND command{};
  EXPECT_EQ(entry().Dispatch(nullptr, &command, nullptr, nullptr), ssc::kStatusInvalidParameter);
  EXPECT_EQ(entry().RegisterSession(nullptr, nullptr), ssc::kStatusInvalidParameter);
  EXPECT_EQ(entry().UnregisterSession(nullptr, nullptr), ssc::kStatusInvalidParameter);
  // The handle starts out non-null so that the null found afterwards shows that a refused Create
  // clears it.
  ssc::DeviceHandle handle = &bogus;
  EXPECT_EQ(entry().Create(&handle, "mirror1", nullptr, 0), ssc::kStatusInvalidParameter);
  EXPECT_EQ(handle, nullptr);
  EXPECT_TRUE(Logged("PLUGIN Invalid parameters!\r\n"));
}

}  // namespace
}  // namespace duplane::testing
