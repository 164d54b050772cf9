// The storage diagram's markup and its description: the filled part of the bar for the figures
// the server or the context give, the size texts, the growth a value sets, and the folder the
// server is asked about.
#include <gtest/gtest.h>

#include <string>

#include "console/services/localization/localization_manager.h"
#include "console/wizards/controls/storage_diagram_markup.h"
#include "console/wizards/controls/tests/control_support.h"
#include "console/wizards/controls/wizard_control_diagram.h"

namespace {

// Some tests here call plain functions that turn sizes into markup or an image path into a folder;
// the last reads a control from XML and sets its value. Sizes are in bytes but a growth is in
// megabytes, and each row of the size table passes through Grown before its markup is built. The
// bar is 455 wide, so with a total of 455 GB one unit of width stands for one GB.
constexpr uint64_t kMB = 1024ull * 1024ull;
constexpr uint64_t kGB = 1024ull * kMB;

// The markup is searched as plain text, so this must match the builder to the character, down to
// the two blanks before CornerRadius.
std::string FilledPart(int width) {
  return "<Border Height='14' Width='" + std::to_string(width) + "'  CornerRadius='1'>";
}

TEST(StorageDiagramMarkup, TheFilledPartStandsForUsedSpaceAndImage) {
  ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us")) << "the unit names are the console's";
  // In the first row 455 - 182 - 45.5 leaves 227.5 GB used; 272 is 227 + 45, each part cut to a
  // whole width before they are added, where the sum cut once would give 273.
  const struct {
    const char* name;
    StorageDiagramSizes sizes;
    uint64_t growth;  // MB
    int filled;
    const char* freeLine;
  } cases[] = {
      {"half used, a tenth image", {455 * kGB, 182 * kGB, 45 * kGB + kGB / 2}, 0, 272, "182 GB free of 455 GB"},
      {"a growth above the free space takes all of it", {455 * kGB, 100 * kGB, 55 * kGB}, 200 * 1024, 455,
       "0 MB free of 455 GB"},
      {"a growth below it", {455 * kGB, 100 * kGB, 55 * kGB}, 50 * 1024, 405, "50 GB free of 455 GB"},
      {"a tiny image still shows", {1000 * kGB, 1000 * kGB - 16, 16}, 0, 1, "1000 GB free of 1000 GB"},
      {"999 MB is written in MB", {999 * kMB, 999 * kMB, 0}, 0, 1, "999 MB free of 999 MB"},
      {"1000 MB in GB", {1000 * kMB, 1000 * kMB, 0}, 0, 1, "0.98 GB free of 0.98 GB"},
      {"a total of 0 is an empty bar", {0, 0, 5 * kGB}, 0, 0, "0 MB free of 0 MB"},
      {"more free and image than the total: nothing used", {10 * kGB, 8 * kGB, 5 * kGB}, 0, 227,
       "8 GB free of 10 GB"},
      {"an image above the total stays in the bar", {10 * kGB, 0, 50 * kGB}, 0, 455, "0 MB free of 10 GB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string markup = BuildStorageDiagramMarkup("Segoe UI", "Storage", c.sizes.Grown(c.growth));
    EXPECT_NE(markup.find(FilledPart(c.filled)), std::string::npos) << markup;
    // The leading ">" ties the match to the start of the text: without it "0 MB free" would also
    // be found inside "100 MB free".
    EXPECT_NE(markup.find(std::string(">") + c.freeLine + "</TextBlock>"), std::string::npos) << markup;
    EXPECT_NE(markup.find("<Border Height='16' Width='455' BorderBrush='#BBBBBB'"), std::string::npos);
  }
  const StorageDiagramSizes grown = StorageDiagramSizes{455 * kGB, 100 * kGB, 55 * kGB}.Grown(200 * 1024);
  EXPECT_EQ(grown.free, 0u);
  EXPECT_EQ(grown.image, 155 * kGB) << "grown by exactly the free space";
}

TEST(StorageDiagramMarkup, TextsFromOutsideAreEscaped) {
  const std::string markup = BuildStorageDiagramMarkup("Font'<x>", "Disk of <b>host</b> & 'co'", {kGB, kGB, 0});
  // Attributes in this markup stand in single quotes, so a raw quote or tag from a title or font
  // name could break its structure.
  EXPECT_EQ(markup.find("<b>"), std::string::npos) << markup;
  EXPECT_NE(markup.find("Disk of &lt;b&gt;host&lt;/b&gt; &amp; "), std::string::npos) << markup;
  EXPECT_EQ(markup.find("Font'<x>"), std::string::npos) << markup;
}

TEST(StorageDiagramMarkup, TheServerIsAskedAboutTheImagesFolder) {
  const struct {
    const char* file;
    const char* folder;
  } cases[] = {
      {"C:\\images\\disk.img", "My Computer\\C\\images\\"},
      {"My Computer\\D\\pool\\a\\disk.img", "My Computer\\D\\pool\\a\\"},
      {"images\\disk.img", "My Computer\\"},
      {"disk.img", "My Computer\\"},
      {"", ""},
  };
  // A drive loses its colon, a path already under "My Computer" keeps its folders, and a path
  // without a drive falls back to the root; only an empty name gives an empty folder.
  for (const auto& c : cases) EXPECT_EQ(DiagramFolderOfImage(c.file), c.folder) << c.file;
}

TEST(StorageDiagramDescription, ReadsItsItemsAndTakesAGrowthAsItsValue) {
  SharedPtr<WizardPageControl> control = ReadControl(R"(<diagram hostName="Host">
      <diagramItems>
        <totalStorageSize value="none">IDS_TOTAL</totalStorageSize>
        <fileSize value="Image">IDS_TITLE</fileSize>
        <freeStorageSize value="Free">IDS_FREE</freeStorageSize>
        <fileSize value="Later">IDS_LATER</fileSize>
      </diagramItems></diagram>)");
  auto& diagram = As<WizardControlDiagram>(control);
  // The titles come out by kind (file sizes, then free, then total), not in the order of the XML,
  // which puts the total first.
  EXPECT_EQ(diagram.GetTitleKeys(), (std::vector<std::string>{"IDS_TITLE", "IDS_LATER", "IDS_FREE", "IDS_TOTAL"}));
  // Parameters are kept by item name, so the second fileSize replaces "Image" with "Later", and
  // the value "none" leaves the total without an entry.
  EXPECT_EQ(diagram.GetSizeParameters(),
            (std::map<std::string, std::string>{{"fileSize", "Later"}, {"freeStorageSize", "Free"}}));
  EXPECT_TRUE(diagram.GetValueObject()->IsEmpty());
  const struct {
    const char* text;
    uint64_t growth;
  } values[] = {{"100", 100}, {"M", 0}, {"250", 250}, {"m", 0}, {"lots", 0}};
  // One diagram takes all the values in turn, so a text that is no number must reset the growth:
  // "M" after "100" gives 0, not the 100 from before.
  for (const auto& c : values) {
    diagram.SetValue(c.text);
    EXPECT_EQ(diagram.GetGrowth(), c.growth) << c.text;
  }
}

}  // namespace
