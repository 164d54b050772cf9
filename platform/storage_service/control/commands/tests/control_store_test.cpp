/*
 * Checks ControlStore through its data folder: one test writes with one store and reads back with
 * a second, the other plants a bad control.conf and expects Open to fail with a telling error.
 */
#include "platform/storage_service/control/commands/control_store.h"

#include <gtest/gtest.h>

#include "platform/os/file_system.h"
#include "platform/os/tests/temp_folder.h"

namespace storage_service::control {
namespace {

TEST(ControlStore, KeepsRowsAndValuesWithAnyTextAcrossAReopen) {
  os::testing::TempFolder data;
  std::string error;
  {
    // Scoped so that this store is destroyed before the second Open, which then has only the
    // folder to read from.
    auto store = ControlStore::Open(data.path(), &error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->NextId("acl"), "1");
    // Tabs and line ends also delimit the file's own fields and rows, so they must survive as
    // data.
    ASSERT_TRUE(store->SetRows("acl", {{"1", "tab\there", "line\r\nbreak", "100%"}}, &error)) << error;
    ASSERT_TRUE(store->SetValue("option.x", "", &error)) << error;
  }
  auto store = ControlStore::Open(data.path(), &error);
  ASSERT_TRUE(store) << error;
  const std::vector<ControlStore::Row> expected = {{"1", "tab\there", "line\r\nbreak", "100%"}};
  EXPECT_EQ(store->Rows("acl"), expected);
  // A value stored empty stays distinct from one never set, which reads as nullopt.
  EXPECT_EQ(store->Value("option.x"), "");
  EXPECT_EQ(store->Value("option.y"), std::nullopt);
  EXPECT_EQ(store->NextId("acl"), "2") << "ids are not reused after a restart";
}

TEST(ControlStore, RefusesAFileItCannotReadNamingIt) {
  struct Case {
    const char* content;
    const char* fault;
  } cases[] = {
      {"row\tacl\t%zz\n", "control.conf"},
      {"other\tx\n", "unknown kind 'other'"},
  };
  for (const Case& c : cases) {
    os::testing::TempFolder data;
    // No store has run here to create the folder.
    ASSERT_EQ(os::MakeFolders(data.path() + "/config"), os::kErrorSuccess);
    ASSERT_EQ(os::ReplaceFileContent(data.path() + "/config/control.conf", c.content), os::kErrorSuccess);
    std::string error;
    EXPECT_FALSE(ControlStore::Open(data.path(), &error)) << c.content;
    EXPECT_NE(error.find(c.fault), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace storage_service::control
