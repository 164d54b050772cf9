/*
 * Tests the small helpers of the header code: splitting text, taking the directory of a path,
 * allocating formatted text, system messages, files that remember their name, and counted blocks.
 * Most checks are plain calls with expected results. The file test works in the folder that its
 * fixture maps to C:, and the block test reads the captured log, because a failed assertion there
 * is logged and the call goes on.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "mirror_plugin/header/locked_block.h"
#include "mirror_plugin/header/named_file.h"
#include "mirror_plugin/header/plugin_utilities.h"
#include "mirror_plugin/header/tests/header_fixture.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"

namespace duplane {
namespace {

// Copies the pieces into standard strings so that they can be compared with a list written in the
// test.
std::vector<std::string> Split(const char* text) {
  StringBufArray array;
  SplitString(array, text, ',');
  std::vector<std::string> pieces;
  for (size_t i = 0; i < array.count(); ++i) pieces.emplace_back(array[i].c_str());
  return pieces;
}

TEST(SplitStringTest, PiecesBetweenSeparators) {
  struct Case {
    const char* text;
    std::vector<std::string> pieces;
  };
  // A separator ends a piece. So "a,b," has two pieces and no empty third, while ",a" starts with
  // an empty one. Null text gives no pieces, like empty text.
  const Case cases[] = {{"a,b,,c", {"a", "b", "", "c"}},
                        {"a,b,", {"a", "b"}},
                        {"", {}},
                        {nullptr, {}},
                        {",a", {"", "a"}},
                        {"single", {"single"}}};
  // Null is replaced for the message, since streaming a null character pointer is undefined.
  for (const Case& c : cases) EXPECT_EQ(Split(c.text), c.pieces) << (c.text ? c.text : "null");
}

TEST(PluginUtilitiesTest, DirectoryPartFormatAllocAndSystemErrors) {
  EXPECT_STREQ(GetDirectoryPart("C:\\dir\\file.txt"), "C:\\dir\\");
  EXPECT_STREQ(GetDirectoryPart("file.txt"), "");
  // The directory part would be 304 characters long. The result is then empty, not cut short, so
  // no wrong directory is returned.
  const std::string deep = "C:\\" + std::string(300, 'd') + "\\f";
  EXPECT_STREQ(GetDirectoryPart(deep.c_str()), "");

  char* text = nullptr;
  // The result is the length without the terminator, 6 for "node-7". The text is allocated for the
  // caller, who releases it with free.
  EXPECT_EQ(FormatAllocMeasured(&text, "%s-%u", "node", 7u), 6);
  EXPECT_STREQ(text, "node-7");
  std::free(text);

  StringBuf message;
  EXPECT_FALSE(FormatSystemError(message, 87).empty());
  // A code without a message leaves the buffer empty, although a text for 87 was there before.
  EXPECT_TRUE(FormatSystemError(message, 0xDEADu).empty());
}

class NamedFileTest : public testing::HeaderFixture {};

TEST_F(NamedFileTest, OpensSizesAndDeletesByItsName) {
  NamedFile unnamed;
  // Delete works by the remembered name, so a file that was never opened has nothing to delete and
  // reports an invalid state.
  EXPECT_EQ(unnamed.Delete(), os::kErrorInvalidState);

  NamedFile file;
  ASSERT_EQ(file.Open("C:\\disk.lvdsk", os::kAccessReadWrite, os::kShareRead,
                      os::FileDisposition::kCreateNew, os::kFileFlagsNone),
            os::kErrorSuccess);
  EXPECT_STREQ(file.name().c_str(), "C:\\disk.lvdsk");
  EXPECT_EQ(file.SetSize(4096), os::kErrorSuccess);
  EXPECT_EQ(std::filesystem::file_size(Host("disk.lvdsk")), 4096u);
  file.Close();
  // The name outlives Close, so the file can be deleted after its handle is gone.
  EXPECT_EQ(file.Delete(), os::kErrorSuccess);
  EXPECT_FALSE(std::filesystem::exists(Host("disk.lvdsk")));
  EXPECT_EQ(file.Open("Q:\\elsewhere", os::kAccessRead, os::kShareRead,
                      os::FileDisposition::kOpenExisting, os::kFileFlagsNone),
            os::kErrorPathNotFound);
}

TEST(LockedBlockTest, CountsReferencesAndDeletesAtZero) {
  testing::CaptureLogger logger;
  testing::ScopedServiceLogger installed(&logger);
  IntrusiveList filter_list;
  // The block must come from new, because dereference deletes it when the count reaches zero. The
  // pointer must not be used after that.
  auto* block = new LockedBlock();
  filter_list.push_back(block);
  EXPECT_EQ(block->reference(), 1);  // the first reference is reported
  EXPECT_EQ(block->reference(), 2);
  EXPECT_EQ(block->dereference(), 1);
  EXPECT_EQ(block->dereference(), 0);  // deleted and unlinked
  EXPECT_TRUE(filter_list.empty());

  LockedBlock unreferenced;
  // The count goes to -1, and deletion happens at exactly zero. This block lives on the stack, so
  // deleting it here would be undefined.
  EXPECT_EQ(unreferenced.dereference(), -1);
  // Two lines in all: one from the very first reference and one from the count below zero. The
  // ordinary steps between them log nothing.
  EXPECT_EQ(logger.Messages(),
            (std::vector<std::string>{"[0] assertion failed: VAAI:51 (ref > 1)\r\n",
                                      "[0] assertion failed: VAAI:61 (ref >= 0)\r\n"}));
}

}  // namespace
}  // namespace duplane
