#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "build_tree_paths.h"
#include "platform/storage_service/plugin_host/plugin_module.h"
#include "platform/storage_service/plugin_host/tests/host_fixture.h"

namespace storage_service {
namespace {

namespace fs = std::filesystem;

TEST(PluginModuleTest, RefusesWhatIsNoDevicePlugin) {
  std::string error;
  EXPECT_FALSE(PluginModule::Load("/nonexistent/Missing.so", &error));
  EXPECT_NE(error.find("/nonexistent/Missing.so"), std::string::npos) << error;
  // A shared library without the entry points: the C library itself.
  error.clear();
  // The loader finds this library by name, so the failure comes from the entry point lookup and
  // not from opening the file.
  EXPECT_FALSE(PluginModule::Load("libc.so.6", &error));
  EXPECT_NE(error.find("lacks the entry point SscPort_Init"), std::string::npos) << error;
}

TEST_F(HostFixture, CreatesImagesOnlyInsideTheVolumes) {
  CreateImage("first", 16);
  const fs::path file = root_ / "volumes" / "C" / "first.img";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::file_size(file), 16u << 20);

  // A refusal still returns kStatusSuccess and is told only by the answer's text, so both are
  // compared. The first case relies on first.img made above.
  struct Case {
    ssc::Pairs request;
    std::string answer;
  } cases[] = {
      {{{"CreateImage", "C:\\first.img"}, {"Size", "16"}}, "Failed: file already exists"},
      {{{"CreateImage", "D:\\other.img"}, {"Size", "16"}}, "Failed: invalid path provided"},
      {{{"CreateImage", "C:\\..\\..\\escape.img"}, {"Size", "16"}}, "Failed: invalid path provided"},
      {{{"CreateImage", "C:\\nosize.img"}}, "Failed: incomplete parameters set."},
      {{{"CreateImage", "C:\\secret.img"}, {"Size", "1"}, {"Encrypted", "True"}},
       "Failed: encryption is not supported."},
  };
  for (const Case& c : cases) {
    ssc::Pairs answer;
    ASSERT_EQ(host_->ControlRequest("Vorlanset", nullptr, c.request, &answer), ssc::kStatusSuccess);
    EXPECT_EQ(answer, (ssc::Pairs{{"CreateImage", c.answer}})) << c.request[0].second;
  }
  // C: is root_/volumes/C, so the two ".." of the third case would have put the file in root_
  // itself.
  EXPECT_FALSE(fs::exists(root_ / "escape.img"));
  EXPECT_FALSE(fs::exists(root_ / "volumes" / "C" / "secret.img"));
}

// A close waits for the control requests in flight on the device, and refuses new ones, so that
// no request reaches a handle the plug-in has let go.
TEST_F(HostFixture, AClosingDeviceWaitsForItsControlRequests) {
  std::string error;
  ASSERT_TRUE(host_->LoadPlugin(std::string(LUMIVANE_BINARY_DIR "/lib/StandInPlugin.so"), {}, &error))
      << error;
  auto device = host_->CreateDevice("StandIn", "held1", {}, &error);
  ASSERT_TRUE(device) << error;
  const auto module = [&](const char* request) {
    ssc::Pairs answer;
    EXPECT_EQ(host_->ControlRequest("StandIn", nullptr, {{request, ""}}, &answer), ssc::kStatusSuccess);
    return answer.empty() ? std::string() : answer[0].second;
  };

  ssc::Pairs held;
  // Hold blocks its caller, hence the thread. Polling until Held answers 1 ensures the request is
  // inside the plug-in before the close begins.
  std::thread request([&] {
    EXPECT_EQ(host_->ControlRequest("", device.get(), {{"Hold", ""}}, &held), ssc::kStatusSuccess);
  });
  while (module("Held") != "1") std::this_thread::yield();
  // Starts as a failure so that the final check proves CloseDevice returned success.
  ssc::Status closed = ssc::kStatusUnsuccessful;
  std::thread closing([&] { closed = host_->CloseDevice("held1", 0); });
  while (device->open()) std::this_thread::yield();
  ssc::Pairs refused;
  // The plug-in still knows the device here and would answer Echo, so this status comes from the
  // host.
  EXPECT_EQ(host_->ControlRequest("", device.get(), {{"Echo", "1"}}, &refused),
            ssc::kStatusInvalidParameter);
  EXPECT_FALSE(host_->DeviceInfo(*device));
  // Must come before the joins: the close waits for the held request, which waits for this
  // release. It goes to the module because the device takes no more requests.
  module("Release");
  request.join();
  closing.join();
  EXPECT_EQ(held, (ssc::Pairs{{"Hold", "alive"}}));  // the plug-in closed it after the request
  EXPECT_EQ(closed, ssc::kStatusSuccess);
  EXPECT_FALSE(host_->FindDevice("held1"));
}

TEST_F(HostFixture, OpensListsAndClosesDevices) {
  const std::string path = CreateImage("disk", 8);
  auto device = CreateDevice("disk1", {{"file", path}, {"buffering", "no"}});
  ASSERT_TRUE(device);

  std::string error;
  EXPECT_FALSE(host_->CreateDevice("Vorlanset", "disk1", {{"file", path}}, &error));
  EXPECT_NE(error.find("disk1"), std::string::npos);
  EXPECT_FALSE(host_->CreateDevice("Vorlanset", "disk2", {{"file", "C:\\missing.img"}}, &error));
  EXPECT_NE(LogText().find("C:\\missing.img"), std::string::npos) << "the log must name the file";
  EXPECT_FALSE(host_->CreateDevice("NoSuchType", "disk3", {{"file", path}}, &error));

  auto listed = host_->Enumerate("Vorlanset", false);
  ASSERT_TRUE(listed);
  // One entry also shows that the refused second disk1 and the failed disk2 left nothing behind.
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].name, "disk1");
  const ssc::Pairs& pairs = (*listed)[0].pairs;
  // Size is listed in bytes, 8388608 here, while CreateImage takes MiB.
  EXPECT_NE(std::find(pairs.begin(), pairs.end(), std::pair<std::string, std::string>("Size", std::to_string(8u << 20))), pairs.end());

  ssc::Pairs answer;
  ASSERT_EQ(host_->ControlRequest("", device.get(), {{"ListDeviceFiles", ""}}, &answer), ssc::kStatusSuccess);
  EXPECT_EQ(answer, (ssc::Pairs{{"Path", path}}));
  EXPECT_EQ(host_->ControlRequest("", device.get(), {{"NoSuchRequest", ""}}, &answer),
            ssc::kStatusNotImplemented);

  EXPECT_EQ(host_->CloseDevice("disk1", 0), ssc::kStatusSuccess);
  EXPECT_EQ(host_->CloseDevice("disk1", 0), ssc::kStatusInvalidParameter);
  listed = host_->Enumerate("Vorlanset", false);
  // No devices is an empty list, not a failed enumeration.
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());
}

TEST_F(HostFixture, SecretsNeverReachTheLog) {
  log_->AddSecret("s3cr3t-chap");
  // A plug-in writes through the logger object it was given; the host through its own calls.
  ssc::WriteLog(log_.get(), ssc::kLogAlways, ssc::kLogCategoryPlugin, "test",
                "login with s3cr3t-chap and again s3cr3t-chap");
  log_->Write(ssc::kLogAlways, "host line with s3cr3t-chap");
  log_->WriteLine("raw s3cr3t-chap line\n");
  const std::string text = LogText();
  EXPECT_EQ(text.find("s3cr3t-chap"), std::string::npos) << text;
  // The secret is cut out with nothing in its place, so the spaces on either side of it meet.
  EXPECT_NE(text.find("login with  and again"), std::string::npos) << text;
}

}  // namespace
}  // namespace storage_service
