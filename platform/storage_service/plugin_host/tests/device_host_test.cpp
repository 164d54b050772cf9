#include <gtest/gtest.h>

#include <filesystem>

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
  EXPECT_FALSE(PluginModule::Load("libc.so.6", &error));
  EXPECT_NE(error.find("lacks the entry point SscPort_Init"), std::string::npos) << error;
}

TEST_F(HostFixture, CreatesImagesOnlyInsideTheVolumes) {
  CreateImage("first", 16);
  const fs::path file = root_ / "volumes" / "C" / "first.img";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::file_size(file), 16u << 20);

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
  EXPECT_FALSE(fs::exists(root_ / "escape.img"));
  EXPECT_FALSE(fs::exists(root_ / "volumes" / "C" / "secret.img"));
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
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].name, "disk1");
  const ssc::Pairs& pairs = (*listed)[0].pairs;
  EXPECT_NE(std::find(pairs.begin(), pairs.end(), std::pair<std::string, std::string>("Size", std::to_string(8u << 20))), pairs.end());

  ssc::Pairs answer;
  ASSERT_EQ(host_->ControlRequest("", device.get(), {{"ListDeviceFiles", ""}}, &answer), ssc::kStatusSuccess);
  EXPECT_EQ(answer, (ssc::Pairs{{"Path", path}}));
  EXPECT_EQ(host_->ControlRequest("", device.get(), {{"NoSuchRequest", ""}}, &answer),
            ssc::kStatusNotImplemented);

  EXPECT_EQ(host_->CloseDevice("disk1", 0), ssc::kStatusSuccess);
  EXPECT_EQ(host_->CloseDevice("disk1", 0), ssc::kStatusInvalidParameter);
  listed = host_->Enumerate("Vorlanset", false);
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
  EXPECT_NE(text.find("login with  and again"), std::string::npos) << text;
}

}  // namespace
}  // namespace storage_service
