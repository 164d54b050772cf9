/*
 * Exercises ServiceConfig and the record text format against real files in a temporary folder. The
 * fixture opens a configuration over that folder; tests change it through its methods or write a
 * file by hand, then open it again to see what was kept or refused. Since an open instance answers
 * from memory, what reached the disk is shown only by a reopen or by reading the file's text.
 * Failure cases check the reason too, because it must name the file and, for devices, the line.
 */
#include "platform/storage_service/config/service_config.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/storage_service/config/record_file.h"

namespace storage_service {
namespace {

namespace fs = std::filesystem;

// The fields hold the format's own separators and escape sign (tab, line break, percent) and an
// empty last field, which must not be dropped when the line is split again.
TEST(RecordFileTest, FieldsSurviveAnyText) {
  const std::vector<Record> records = {
      {"device", "a\tb", "100%", "line\nbreak", "C:\\x.img", ""},
      {"target", "iqn.2026-12.local.lumivane:demo"},
  };
  std::string error;
  auto parsed = ParseRecords(FormatRecords("header", records), &error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(*parsed, records);

  // An escape needs two hex digits after the percent sign: G is not one, "%4" ends at the line
  // break, and "x%" ends with the text.
  for (const char* bad : {"a\t%G1\n", "ok\nbad%4\n", "x%"}) {
    EXPECT_FALSE(ParseRecords(bad, &error)) << bad;
  }
  ParseRecords("# c\nok\nbad%4\n", &error);
  EXPECT_NE(error.find("line 3"), std::string::npos) << error;
}

class ServiceConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the folder's real name over the X's.
    char folder[] = "/tmp/service-config-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
    Reopen();
  }
  void TearDown() override {
    config_.reset();
    fs::remove_all(root_);
  }
  void Reopen() {
    // The old instance goes before the new one opens, so the new one can know only what the files
    // hold.
    config_.reset();
    std::string error;
    config_ = ServiceConfig::Open(root_.string(), &error);
    ASSERT_TRUE(config_) << error;
  }
  std::string FileText(const char* name) {
    std::ifstream in(root_ / "config" / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  TargetRecord Demo() {
    TargetRecord target;
    target.name = "iqn.2026-12.local.lumivane:demo";
    target.alias = "demo";
    target.luns[0] = "demo-disk";
    target.initiator_chap = ChapCredential{"user", "initiator-secret-1"};
    target.target_chap = ChapCredential{"target", "target-secret-2"};
    target.access[""] = {"iqn.2026-12.local.lumivane:client"};
    return target;
  }

  fs::path root_;
  std::unique_ptr<ServiceConfig> config_;
};

TEST_F(ServiceConfigTest, DevicesAndTargetsPersistWithSecretsSealed) {
  std::string error;
  const DeviceRecord device{"demo-disk", "Vorlanset", {{"file", "C:\\demo.img"}, {"buffering", "no"}}};
  ASSERT_TRUE(config_->PutDevice(device, &error)) << error;
  ASSERT_TRUE(config_->PutTarget(Demo(), &error)) << error;

  Reopen();
  EXPECT_EQ(config_->Devices(), std::vector<DeviceRecord>{device});
  auto target = config_->Target("IQN.2026-12.LOCAL.LUMIVANE:DEMO");
  ASSERT_TRUE(target) << "names compare without regard to case";
  EXPECT_EQ(*target, Demo());

  const std::string stored = FileText("targets.conf");
  EXPECT_EQ(stored.find("initiator-secret-1"), std::string::npos) << stored;
  EXPECT_EQ(stored.find("target-secret-2"), std::string::npos) << stored;
  EXPECT_NE(stored.find("sealed1:"), std::string::npos);
  EXPECT_EQ(fs::status(root_ / "config" / "secret.key").permissions() & fs::perms::group_all,
            fs::perms::none);
}

TEST_F(ServiceConfigTest, ClearSecretsOfOlderFilesAreReadAndSealedAtTheNextSave) {
  config_.reset();
  // The temporary stream is closed at the end of this statement, so the whole text is on disk
  // before Reopen reads it.
  std::ofstream(root_ / "config" / "targets.conf")
      << "# older\ntarget\tiqn.x:t\t\tallow\nchap\tiqn.x:t\tinitiator\tuser\tclear-old-secret\n";
  Reopen();
  auto target = config_->Target("iqn.x:t");
  ASSERT_TRUE(target);
  ASSERT_TRUE(target->initiator_chap);
  EXPECT_EQ(target->initiator_chap->secret, "clear-old-secret");
  std::string error;
  // Putting back the unchanged record is enough: each change writes the whole file anew, and with
  // it the secret in sealed form.
  ASSERT_TRUE(config_->PutTarget(*target, &error)) << error;
  EXPECT_EQ(FileText("targets.conf").find("clear-old-secret"), std::string::npos);
}

TEST_F(ServiceConfigTest, MalformedFilesAreRefusedNamingTheFile) {
  config_.reset();
  // In order: a LUN of a target that no line defines, a LUN number of 99999, and a sealed secret
  // that does not open under this folder's key.
  const char* cases[] = {
      "lun\tiqn.missing\t0\tdisk\n",
      "target\tiqn.x:t\t\tallow\nlun\tiqn.x:t\t99999\tdisk\n",
      "target\tiqn.x:t\t\tallow\nchap\tiqn.x:t\tinitiator\tuser\tsealed1:00ff\n",
  };
  for (const char* text : cases) {
    std::ofstream(root_ / "config" / "targets.conf", std::ios::trunc) << text;
    std::string error;
    EXPECT_FALSE(ServiceConfig::Open(root_.string(), &error)) << text;
    EXPECT_NE(error.find("targets.conf"), std::string::npos) << error;
  }
}

// A damaged devices file stops the service with the line to mend: a record with fields missing
// or one too many, and a device recorded twice (the second was refused at start, yet listed).
TEST_F(ServiceConfigTest, AMalformedOrRepeatedDeviceRecordIsRefusedNamingItsLine) {
  config_.reset();
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"# devices\ndevice\tdisk1\tVorlanset\tfile\n", "devices.conf' line 2: a device record is malformed"},
      {"device\tdisk1\tVorlanset\nmachine\tdisk2\tVorlanset\n",
       "devices.conf' line 2: a device record is malformed"},
      {"device\tdisk1\n", "devices.conf' line 1: a device record is malformed"},
      {"device\tdisk1\tVorlanset\tfile\tC:\\a.img\n\ndevice\tDISK1\tVorlanset\tfile\tC:\\b.img\n",
       "devices.conf' line 3: the device 'DISK1' is recorded twice"},
  };
  for (const auto& c : cases) {
    std::ofstream(root_ / "config" / "devices.conf", std::ios::trunc) << c.text;
    std::string error;
    EXPECT_FALSE(ServiceConfig::Open(root_.string(), &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST_F(ServiceConfigTest, AccessRecordsAndAFailedSaveLeavesEverythingAsItWas) {
  std::string error;
  TargetRecord target = Demo();
  // Without the list from Demo and with the default off, only what Allow adds below can let an
  // initiator in.
  target.access.clear();
  target.allow_by_default = false;
  ASSERT_TRUE(config_->PutTarget(target, &error));
  EXPECT_FALSE(config_->Target(target.name)->Admits("iqn.a"));
  ASSERT_TRUE(config_->Allow(target.name, "partners", {"iqn.a", "iqn.b"}, &error));
  EXPECT_TRUE(config_->Target(target.name)->Admits("IQN.A"));
  ASSERT_TRUE(config_->Disallow(target.name, "partners", {"iqn.a"}, &error));
  EXPECT_FALSE(config_->Target(target.name)->Admits("iqn.a"));
  EXPECT_TRUE(config_->Target(target.name)->Admits("iqn.b"));
  EXPECT_FALSE(config_->Allow("iqn.unknown", "partners", {"iqn.a"}, &error));

  // A folder in place of the file makes the replacement fail.
  const TargetRecord before = *config_->Target(target.name);
  // The file has to go first: a folder cannot be created under a name that a file holds.
  fs::remove(root_ / "config" / "targets.conf");
  fs::create_directory(root_ / "config" / "targets.conf");
  EXPECT_FALSE(config_->Allow(target.name, "partners", {"iqn.c"}, &error));
  EXPECT_NE(error.find("targets.conf"), std::string::npos) << error;
  // The change is made on a copy that replaces the held records only after a successful save, so
  // iqn.c never shows up in memory.
  EXPECT_EQ(*config_->Target(target.name), before);
}

}  // namespace
}  // namespace storage_service
