// The file list's rows: their cells (the server's texts escaped), the size order, the disk bar
// and the first free new-folder name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console/dialogs/image_browser/file_browser_list_record.h"
#include "console/dialogs/image_browser/file_list_ctrl.h"
#include "console/services/localization/localization_manager.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/ui/report/report_rows.h"

namespace {

SharedPtr<ItemInfo> Entry(const std::string& name, const std::string& size = "", const std::string& date = "") {
  SharedPtr<ItemInfo> entry(new ItemInfo);
  entry->name = name;
  entry->sizeText = size;
  entry->dateText = date;
  return entry;
}

class ImageBrowserFileList : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static os::testing::TempFolder home;
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  }
};

TEST_F(ImageBrowserFileList, TheServersTextsCannotAddMarkup) {
  FileBrowserListRecord file;
  file.SetFile(Entry("<Image Source='x'/>", "1 <b>", "a&b"), 7);
  EXPECT_EQ(file.GetItem(0)->text, "<Image Source='x'/>") << "the name is plain text";
  EXPECT_TRUE(file.GetItem(0)->markup.empty());
  EXPECT_EQ(file.GetItem(1)->markup, "<TextBlock Foreground='#646464'>1 &lt;b&gt;</TextBlock>");
  EXPECT_EQ(file.GetItem(2)->markup, "<TextBlock Foreground='#646464'>a&amp;b</TextBlock>");
  EXPECT_EQ(file.GetItem(0)->icon, 7u);

  FileBrowserListRecord disk;
  disk.SetDisk("Hard Disk Drives", Entry("C<'>"), "10 GB", "5 GB", "50", false);
  const std::string tile = disk.GetItem(FileBrowserListRecord::kDiskTileColumn)->markup;
  EXPECT_NE(tile.find("<TextBlock>C&lt;&apos;&gt;</TextBlock>"), std::string::npos) << tile;
  EXPECT_NE(tile.find(">5 GB free of 10 GB</TextBlock>"), std::string::npos) << "free first";
  EXPECT_NE(tile.find("Width='80'"), std::string::npos);
  EXPECT_NE(tile.find("res://#33877"), std::string::npos);
  EXPECT_EQ(disk.GetItem(FileBrowserListRecord::kDiskCaptionColumn)->group_caption, "Hard Disk Drives");
}

TEST_F(ImageBrowserFileList, DiskBarsAndSizeOrder) {
  struct {
    const char* used;
    int width;
  } bars[] = {{"100", 161}, {"50", 80}, {"0", 0}, {"", 0}, {"x", 0},
              // The shares of free space reported above the total, or below 0.
              {"150", 161}, {"214748364900", 161}, {"-100", 0}, {"-2147483648", 0}};
  for (const auto& bar : bars) EXPECT_EQ(FileBrowserListRecord::BarWidth(bar.used), bar.width) << bar.used;

  ui::ReportRecords records;
  for (const char* size : {"1 MB", "2 GB", "900 KB", "1500 MB", ""}) {
    auto record = std::make_unique<FileBrowserListRecord>();
    record->SetFile(Entry(size, size), -1);
    records.Add(std::move(record));
  }
  std::vector<std::string> order;
  for (const auto& row : ui::BuildReportRows(records, {{FileBrowserListRecord::kSizeColumn, true}}, {}, {})) {
    order.push_back(static_cast<FileBrowserListRecord*>(row->record)->GetName());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"", "900 KB", "1 MB", "1500 MB", "2 GB"}));
}

TEST_F(ImageBrowserFileList, TheFirstFreeNewFolderName) {
  struct {
    std::vector<std::string> names;
    const char* free;
  } cases[] = {
      {{}, "New Folder"},
      {{"New Folder", "New Folder (2)"}, "New Folder (3)"},
      {{"New Folder (2)", "New Folder"}, "New Folder (3)"},
      {{"new folder"}, "New Folder"},
      {{"New Folder (2)"}, "New Folder"},
  };
  for (const auto& c : cases) {
    FileListCtrl list;
    for (const std::string& name : c.names) {
      auto record = std::make_unique<FileBrowserListRecord>();
      record->SetFolder(Entry(name), -1);
      list.AddRecord(std::move(record));
    }
    EXPECT_EQ(list.MakeNewFolderName(), c.free);
  }
}

}  // namespace
