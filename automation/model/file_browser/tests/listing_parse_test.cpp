// The listing parse as the file browser runs it on the XML bodies the reply transform makes of
// the server's listings.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "automation/model/file_browser/listing_parse.h"

namespace lumivanex {
namespace {

// <Kind><ParamLine>line</ParamLine>...</Kind> for each entry.
struct Entry {
  // The element name, written as given, so a test can also use a kind the parse does not know
  // ("ListDir").
  std::string kind;
  // No lines at all and one empty line differ: {} gives an element without children, which adds no
  // record, while {""} gives an empty ParamLine that still counts as a line.
  std::vector<std::string> lines;
};
// Kinds and lines go in unescaped, so a test line holding "<" or "&" would break the XML and the
// whole body would read as unreadable.
std::string Body(const std::vector<Entry>& entries) {
  std::string body = "<response>";
  for (const Entry& e : entries) {
    body += "<" + e.kind + ">";
    for (const std::string& line : e.lines) body += "<ParamLine>" + line + "</ParamLine>";
    body += "</" + e.kind + ">";
  }
  return body + "</response>";
}

// The trailing "/" marks a folder, so one vector comparison checks names, order and kind together.
std::vector<std::string> FileNames(const FileBrowserLists& lists) {
  std::vector<std::string> names;
  for (const auto& file : lists.files) names.push_back(file->GetName() + (file->GetIsFolder() ? "/" : ""));
  return names;
}

TEST(ListingParseTest, FoldersComeFirstThenFilesEachInReplyOrder) {
  FileBrowserLists lists;
  ParseListing(Body({{"File", {"b.img", "01/02/2026 10:00", "0", "0", "4M"}},
                     {"Dir", {"one", "03/04/2026 11:30", "9", "9", "12345"}},
                     {"File", {"a.img", "05/06/2026 12:00", "1", "0", "2048 77"}},
                     {"Dir", {"two"}},
                     {"File", {"short", "d", "0", "0"}},
                     {"File", {"kilo", "d", "0", "0", "12k"}},
                     {"File", {"huge", "d", "0", "0", "99999999999999M"}},
                     {"Dir", {}},
                     {"ListDir", {"x", "y"}}}),
               lists);
  // Nine entries give seven names: the "Dir" without lines adds nothing, and "ListDir" is not
  // taken for a "Dir".
  EXPECT_EQ(FileNames(lists), (std::vector<std::string>{"one/", "two/", "b.img", "a.img", "short", "kilo", "huge"}));
  EXPECT_EQ(lists.files[0]->GetDate(), "03/04/2026 11:30");
  EXPECT_EQ(lists.files[0]->GetSize(), 0);  // a folder never has a size
  EXPECT_EQ(lists.files[2]->GetSize(), 4194304);  // the server's short text, unit and all
  EXPECT_EQ(lists.files[3]->GetSize(), 2048);
  EXPECT_EQ(lists.files[4]->GetSize(), 0);  // four lines: no size
  EXPECT_EQ(lists.files[5]->GetSize(), 12288);
  // The digits alone fit 64 bits; it is the multiplication by 1048576 (about 1.05e20) that passes
  // the limit, and the size stops at the maximum.
  EXPECT_EQ(lists.files[6]->GetSize(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(lists.files[3]->GetPath(), "");
  EXPECT_TRUE(lists.disks.empty());
  EXPECT_TRUE(lists.imageDirs.empty());
}

TEST(ListingParseTest, DiskSizeLinesFollowTheirUnitLetter) {
  struct Case {
    const char* line;
    int64_t megabytes;
  };
  // Only the capital letters act as units here. "7340032k" gives 7, which is 7340032 / 1048576,
  // the result for a plain byte count, and not the 7168 that kilobytes would give; "10G" and
  // "1000" are then too few bytes for one megabyte. A number beyond 64 bits gives 0, unlike a file
  // size, which saturates.
  const Case cases[] = {
      {"2048K", 2}, {"3M", 3}, {"10G", 0}, {"7340032k", 7}, {"1000", 0},
      {"", 0},  // an empty line keeps the entry with size 0
      {"-3072K", -3}, {"99999999999999999999M", 0},
  };
  for (const Case& c : cases) {
    // Fresh lists for each case, because a disk from the case before would survive a reply that
    // adds none and hide the failure.
    FileBrowserLists lists;
    ParseListing(Body({{"Disk", {"C", c.line, c.line, "2", "1"}}}), lists);
    ASSERT_EQ(lists.disks.size(), 1u) << c.line;
    EXPECT_EQ(lists.disks[0]->GetName(), "C");
    EXPECT_EQ(lists.disks[0]->GetTotalSize(), c.megabytes) << c.line;
    EXPECT_EQ(lists.disks[0]->GetFreeSize(), c.megabytes) << c.line;
  }
  FileBrowserLists lists;
  ParseListing(Body({{"Disk", {"D"}}}), lists);
  ASSERT_EQ(lists.disks.size(), 1u);
  EXPECT_EQ(lists.disks[0]->GetTotalSize(), 0);
}

TEST(ListingParseTest, ImageFoldersCarryTheFreeBytesOfBothHalves) {
  FileBrowserLists lists;
  ParseListing(Body({{"ImageDir", {"images", "rights", "img", "1 5", "1 1 1 1 1", "Single", ""}},
                     {"ImageDir", {"small", "r", "*", "0 4096"}},
                     {"ImageDir", {"odd", "r", "*", "12"}},
                     {"ImageDir", {}}}),
               lists);
  ASSERT_EQ(lists.imageDirs.size(), 3u);
  EXPECT_EQ(lists.imageDirs[0]->GetName(), "images");
  // 1 * 4294967296 + 5: the first number is the high half. The third entry's "12" has no second
  // half and gives 0.
  EXPECT_EQ(lists.imageDirs[0]->GetFreeSize(), 4294967301u);
  EXPECT_EQ(lists.imageDirs[1]->GetFreeSize(), 4096u);
  EXPECT_EQ(lists.imageDirs[2]->GetFreeSize(), 0u);
  EXPECT_EQ(lists.imageDirs[0]->GetTotalSize(), 0u);
}

// Disks and image folders change only with a reply that lists some; the files with every one.
TEST(ListingParseTest, ListsOfOtherKindsSurviveARepliesWithoutTheirEntries) {
  FileBrowserLists lists;
  // One entry of each kind fills all three lists, so the replies below show which of them a later
  // parse clears.
  ParseListing(Body({{"Disk", {"C", "1M", "1M"}}, {"ImageDir", {"images"}}, {"File", {"a.img"}}}), lists);
  ParseListing(Body({{"Dir", {"sub"}}}), lists);
  EXPECT_EQ(FileNames(lists), std::vector<std::string>{"sub/"});
  ASSERT_EQ(lists.disks.size(), 1u);
  ASSERT_EQ(lists.imageDirs.size(), 1u);
  // Text, nothing, an unclosed element and a declaration without a root: `files` still ends empty
  // because it is emptied before the body is read.
  for (const char* unreadable : {"not xml", "", "<response><Dir>", "<?xml version=\"1.0\"?>"}) {
    ParseListing(unreadable, lists);
    EXPECT_TRUE(lists.files.empty()) << unreadable;
    EXPECT_EQ(lists.disks.size(), 1u) << unreadable;
    EXPECT_EQ(lists.imageDirs.size(), 1u) << unreadable;
  }
  // "E" takes the place of "C" instead of joining it, and the second disk, having no lines, adds
  // no record.
  ParseListing(Body({{"Disk", {"E"}}, {"Disk", {}}}), lists);
  ASSERT_EQ(lists.disks.size(), 1u);
  EXPECT_EQ(lists.disks[0]->GetName(), "E");
}

TEST(ListingParseTest, SignedDecimalsStopAtTheFirstOtherCharacterAndSaturate) {
  struct Case {
    const char* text;
    int64_t value;
  };
  const Case cases[] = {
      {"123456", 123456}, {"123abc", 123}, {"  -42", -42}, {"+7", 7}, {"abc", 0}, {"", 0},
      {"12 34", 12},
      {"99999999999999999999", std::numeric_limits<int64_t>::max()},
      {"-99999999999999999999", std::numeric_limits<int64_t>::min()},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadSignedDecimal(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace lumivanex
