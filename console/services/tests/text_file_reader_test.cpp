/*
 * Checks the text reader against small files written byte for byte, since its line ends and
 * offsets depend on the exact bytes. Reads deliver a CR LF as one character while positions count
 * both bytes, and several tests compare the two views. Others change the file while the reader has
 * it open, where a seek has to come before the next read.
 */
#include "console/services/text_file_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>

#include "platform/os/file.h"
#include "tests/support/temporary_folder.h"

namespace {

std::string WriteFile(const test_support::TemporaryFolder& folder, const std::string& bytes) {
  const std::string path = folder.Path("reader.log");
  // Binary mode keeps each CR LF as given, and the stream is closed at the end of the statement,
  // so the bytes are on disk before the reader opens the file.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(TextFileReaderTest, LinesArriveWithoutTheirCrLfAndOffsetsCountFileBytes) {
  test_support::TemporaryFolder folder;
  TextFileReader reader;
  ASSERT_TRUE(reader.Open(WriteFile(folder, "first\r\nsecond\r\nlast\r\n")));
  char line[1024];
  ASSERT_NE(reader.ReadLine(line, sizeof line), nullptr);
  EXPECT_STREQ(line, "first");
  // Five characters arrived, but the position also counts the CR and LF: 5 + 2 = 7.
  EXPECT_EQ(reader.Tell(), 7);
  ASSERT_NE(reader.ReadLine(line, sizeof line), nullptr);
  EXPECT_STREQ(line, "second");
  // The file's last line feed stays with its line, so a reader can tell that the file ends there.
  ASSERT_NE(reader.ReadLine(line, sizeof line), nullptr);
  EXPECT_STREQ(line, "last\n");
  EXPECT_EQ(reader.ReadLine(line, sizeof line), nullptr);
  EXPECT_TRUE(reader.IsEof());

  // The file has 7 + 8 + 6 = 21 bytes, so this lands on the CR at 19. One GetChar takes the CR LF
  // pair as a single line feed and leaves nothing after it.
  EXPECT_TRUE(reader.Seek(-2, TextFileReader::Origin::kEnd));
  EXPECT_FALSE(reader.IsEof());
  EXPECT_EQ(reader.GetChar(), '\n');
  EXPECT_EQ(reader.GetChar(), -1);
}

TEST(TextFileReaderTest, ALineLongerThanTheBufferContinuesInTheNextRead) {
  test_support::TemporaryFolder folder;
  TextFileReader reader;
  ASSERT_TRUE(reader.Open(WriteFile(folder, std::string(1500, 'x') + "\r\nend")));
  char line[1024];
  ASSERT_NE(reader.ReadLine(line, sizeof line), nullptr);
  // A 1024-byte buffer holds 1023 characters and the closing zero. The remaining 1500 - 1023 = 477
  // come with the next read, which also consumes the CR LF.
  EXPECT_EQ(std::string(line), std::string(1023, 'x'));
  ASSERT_NE(reader.ReadLine(line, sizeof line), nullptr);
  EXPECT_EQ(std::string(line), std::string(477, 'x'));
  ASSERT_NE(reader.ReadLine(line, sizeof line), nullptr);
  // Text without a line end at the end of the file still counts as a line.
  EXPECT_STREQ(line, "end");
}

TEST(TextFileReaderTest, ReadsAFileThatAnotherWriterHoldsOpenAndGrows) {
  test_support::TemporaryFolder folder;
  const std::string path = WriteFile(folder, "one\r\n");
  os::File writer;
  ASSERT_EQ(writer.Open(path, os::kAccessReadWrite, os::kShareReadWrite, os::FileDisposition::kOpenExisting), 0u);
  TextFileReader reader;
  ASSERT_TRUE(reader.Open(path));
  // Appends behind the five bytes of "one\r\n"; Size asks the file each time and so reports 10 at
  // once.
  ASSERT_EQ(writer.WriteAt(5, "two\r\n", 5), 0u);
  EXPECT_EQ(reader.Size(), 10);
  EXPECT_TRUE(reader.Seek(5));
  char line[16];
  ASSERT_NE(reader.ReadLine(line, sizeof line), nullptr);
  EXPECT_STREQ(line, "two\n");
}

// The log is truncated and written again while it is shown (a rotation by copy and truncation,
// a download that replaces the copy): a seek reads the new bytes, not the ones read before.
TEST(TextFileReaderTest, ASeekAfterTheFileWasWrittenAgainReadsItsNewBytes) {
  test_support::TemporaryFolder folder;
  const std::string path = WriteFile(folder, "old first line\r\nold second line\r\n");
  TextFileReader reader;
  ASSERT_TRUE(reader.Open(path));
  char line[64];
  ASSERT_NE(reader.ReadLine(line, sizeof line), nullptr);
  // The sizes run 33, 5, 37. Seek discards its buffer when the size differs from that at the last
  // fill, so each rewrite must change the length.
  const std::pair<const char*, const char*> rewrites[] = {
      {"new\r\n", "new\n"},  // the file's last line keeps its line feed
      {"a new and longer first line\r\nsecond\r\n", "a new and longer first line"},
  };
  for (const auto& [bytes, first] : rewrites) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_TRUE(reader.Seek(0));
    ASSERT_NE(reader.ReadLine(line, sizeof line), nullptr);
    EXPECT_STREQ(line, first) << bytes;
  }
}

TEST(TextFileReaderTest, AMissingFileDoesNotOpen) {
  test_support::TemporaryFolder folder;
  TextFileReader reader;
  EXPECT_FALSE(reader.Open(folder.Path("missing.log")));
  EXPECT_FALSE(reader.IsOpen());
  // With no file open, reading answers -1 just as at the end of a file.
  EXPECT_EQ(reader.GetChar(), -1);
}

}  // namespace
