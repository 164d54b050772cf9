#include "platform/os/file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/tests/file_text.h"
#include "platform/os/tests/probe_process.h"
#include "platform/os/tests/temp_folder.h"

namespace os {
namespace {

using os::testing::ProbeProcess;
using os::testing::ReadText;
using os::testing::TempFolder;

// Creates or replaces `path` with `text`. The handle is local, so its exclusive hold ends on
// return and the caller may open the file at once. A failed ASSERT leaves only this helper: the
// calling test is marked failed but runs on.
void WriteText(const std::string& path, const std::string& text) {
  File file;
  ASSERT_EQ(file.Open(path, kAccessWrite, kShareNone, FileDisposition::kCreateAlways), 0u);
  ASSERT_EQ(file.WriteAt(0, text.data(), text.size()), 0u);
}


TEST(FileShareModes, ConflictingOpensInOneProcessAreRefused) {
  TempFolder folder;
  const std::string path = folder / "shared.img";
  WriteText(path, "data");
  // An open succeeds only if each side's share mode admits the other side's access. In the row
  // with write/share-read first and read/share-read-write second, the first admits reading and the
  // second admits writing, so both stay open.
  const struct {
    unsigned first_access, first_share, second_access, second_share;
    ErrorCode expected;
  } cases[] = {
      {kAccessRead, kShareNone, kAccessRead, kShareAll, kErrorSharingViolation},
      {kAccessReadWrite, kShareNone, kAccessRead, kShareAll, kErrorSharingViolation},
      {kAccessRead, kShareRead, kAccessRead, kShareRead, kErrorSuccess},
      {kAccessRead, kShareRead, kAccessWrite, kShareAll, kErrorSharingViolation},
      // The newcomer must share what the first one already does.
      {kAccessReadWrite, kShareReadWrite, kAccessRead, kShareRead, kErrorSharingViolation},
      {kAccessReadWrite, kShareReadWrite, kAccessRead, kShareReadWrite, kErrorSuccess},
      {kAccessWrite, kShareRead, kAccessRead, kShareReadWrite, kErrorSuccess},
      {kAccessRead, kShareReadWrite, kAccessDelete, kShareAll, kErrorSharingViolation},
      {kAccessRead, kShareAll, kAccessDelete, kShareAll, kErrorSuccess},
      // An attributes-only open neither conflicts nor blocks.
      {kAccessReadWrite, kShareNone, kAccessNone, kShareNone, kErrorSuccess},
      {kAccessNone, kShareNone, kAccessReadWrite, kShareNone, kErrorSuccess},
  };
  for (const auto& c : cases) {
    // Both handles belong to one row and are gone before the next, so no row inherits a conflict
    // from the one before.
    File first, second;
    ASSERT_EQ(first.Open(path, c.first_access, c.first_share, FileDisposition::kOpenExisting), 0u);
    EXPECT_EQ(second.Open(path, c.second_access, c.second_share, FileDisposition::kOpenExisting),
              c.expected)
        << "first " << c.first_access << "/" << c.first_share << ", second " << c.second_access
        << "/" << c.second_share;
    // A refused open must leave the object closed, not holding a half-made handle.
    EXPECT_EQ(second.IsOpen(), c.expected == kErrorSuccess);
  }
  // Once the holder closes, the file opens exclusively again.
  File again;
  EXPECT_EQ(again.Open(path, kAccessReadWrite, kShareNone, FileDisposition::kOpenExisting), 0u);
}

// Both dispositions would empty the file, so the share check has to come before any truncation. If
// the order were reversed, the open would still report the violation but the holder's data would
// be lost.
TEST(FileShareModes, RefusedTruncationLeavesTheContent) {
  TempFolder folder;
  const std::string path = folder / "keep.cfg";
  WriteText(path, "old content");
  File holder;
  ASSERT_EQ(holder.Open(path, kAccessRead, kShareRead, FileDisposition::kOpenExisting), 0u);
  for (FileDisposition disposition :
       {FileDisposition::kCreateAlways, FileDisposition::kTruncateExisting}) {
    File writer;
    EXPECT_EQ(writer.Open(path, kAccessWrite, kShareAll, disposition), kErrorSharingViolation);
    EXPECT_EQ(ThreadError(), kErrorSharingViolation);
  }
  holder.Close();
  EXPECT_EQ(ReadText(path), "old content");
}

TEST(FileShareModes, ExclusiveOpenKeepsAnotherProcessOut) {
  TempFolder folder;
  const std::string path = folder / "exclusive.img";
  WriteText(path, "x");
  {
    // This process holds the file: the probe is refused.
    File holder;
    ASSERT_EQ(holder.Open(path, kAccessReadWrite, kShareNone, FileDisposition::kOpenExisting), 0u);
    // The child reports the numeric error code: 32 is the sharing violation and 0 is success. The
    // third argument asks for access, 1 to read and 2 to write, as the reader and writer below
    // show.
    ProbeProcess probe({"open", path, "1", "7"});
    EXPECT_EQ(probe.ReadLine(), "result 32");
  }
  {
    // Read sharing lets a reader in but keeps a writer out.
    File holder;
    ASSERT_EQ(holder.Open(path, kAccessRead, kShareRead, FileDisposition::kOpenExisting), 0u);
    ProbeProcess reader({"open", path, "1", "7"});
    EXPECT_EQ(reader.ReadLine(), "result 0");
    ProbeProcess writer({"open", path, "2", "7"});
    EXPECT_EQ(writer.ReadLine(), "result 32");
  }
  // The probe holds the file exclusively: this process is refused until the probe lets go.
  ProbeProcess probe({"hold", path, "3", "0"});
  // Waiting for this line ensures the child already holds the file. Without it, the open below
  // could run first and succeed.
  ASSERT_EQ(probe.ReadLine(), "result 0");
  File refused;
  EXPECT_EQ(refused.Open(path, kAccessRead, kShareAll, FileDisposition::kOpenExisting),
            kErrorSharingViolation);
  probe.CloseInput();
  // Waiting for the exit after closing the input makes the release certain before the last open is
  // tried.
  EXPECT_EQ(probe.Wait(), 0);
  File admitted;
  EXPECT_EQ(admitted.Open(path, kAccessRead, kShareAll, FileDisposition::kOpenExisting), 0u);
}

TEST(FileOpen, DispositionsFollowWindowsRules) {
  // Each row gives the starting state, the disposition and the outcome. `already_existed` is true
  // just for kCreateAlways and kOpenAlways on a present file; kOpenExisting and kTruncateExisting
  // need the file anyway and report false.
  const struct {
    bool exists;
    FileDisposition disposition;
    ErrorCode expected;
    const char* content_after;
    bool already_existed;
  } cases[] = {
      {false, FileDisposition::kCreateNew, kErrorSuccess, "", false},
      {true, FileDisposition::kCreateNew, kErrorFileExists, "old", false},
      {false, FileDisposition::kCreateAlways, kErrorSuccess, "", false},
      {true, FileDisposition::kCreateAlways, kErrorSuccess, "", true},
      {false, FileDisposition::kOpenExisting, kErrorFileNotFound, "<none>", false},
      {true, FileDisposition::kOpenExisting, kErrorSuccess, "old", false},
      {false, FileDisposition::kOpenAlways, kErrorSuccess, "", false},
      {true, FileDisposition::kOpenAlways, kErrorSuccess, "old", true},
      {false, FileDisposition::kTruncateExisting, kErrorFileNotFound, "<none>", false},
      {true, FileDisposition::kTruncateExisting, kErrorSuccess, "", false},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    const std::string path = folder / "f.dat";
    if (c.exists) WriteText(path, "old");
    File file;
    const ErrorCode result =
        file.Open(path, kAccessReadWrite, kShareNone, c.disposition);
    // The row number is the distance from the array's start, which works only because `c` is a
    // reference into `cases`; a copy would have an unrelated address.
    const int row = static_cast<int>(&c - cases);
    EXPECT_EQ(result, c.expected) << "row " << row;
    if (result == kErrorSuccess) {
      EXPECT_EQ(file.AlreadyExisted(), c.already_existed) << "row " << row;
      // A successful open can still set the thread error: creating over or opening a present file
      // returns success while ThreadError() says kErrorAlreadyExists.
      EXPECT_EQ(ThreadError(), c.already_existed ? kErrorAlreadyExists : kErrorSuccess);
    } else {
      EXPECT_EQ(ThreadError(), c.expected) << "row " << row;
    }
    file.Close();
    EXPECT_EQ(ReadText(path), c.content_after) << "row " << row;
  }
}

TEST(FileOpen, RefusalsCarryTheirWindowsNumbers) {
  TempFolder folder;
  File file;
  // A missing parent folder is a different error from a missing file in an existing folder,
  // whether the open would create the file or not.
  EXPECT_EQ(file.Open(folder / "missing/f.dat", kAccessRead, kShareAll,
                      FileDisposition::kOpenExisting),
            kErrorPathNotFound);
  EXPECT_EQ(file.Open(folder / "missing/f.dat", kAccessWrite, kShareAll,
                      FileDisposition::kCreateAlways),
            kErrorPathNotFound);
  EXPECT_EQ(file.Open(folder.path(), kAccessRead, kShareAll, FileDisposition::kOpenExisting),
            kErrorAccessDenied);
  // Truncating needs write access. "t" does not exist either, so this also pins that the bad
  // combination is reported before the missing file.
  EXPECT_EQ(file.Open(folder / "t", kAccessRead, kShareAll, FileDisposition::kTruncateExisting),
            kErrorInvalidParameter);
  ASSERT_EQ(file.Open(folder / "w", kAccessWrite, kShareAll, FileDisposition::kCreateNew), 0u);
  char byte;
  size_t done;
  // The handle was opened for writing only, so reading is refused although the file itself could
  // be read.
  EXPECT_EQ(file.ReadAt(0, &byte, 1, &done), kErrorAccessDenied);
  File closed;
  EXPECT_EQ(closed.WriteAt(0, "x", 1), kErrorInvalidHandle);
}

TEST(FileIo, PositionalAndSequentialIoMeet) {
  TempFolder folder;
  File file;
  ASSERT_EQ(file.Open(folder / "io", kAccessReadWrite, kShareNone, FileDisposition::kCreateNew,
                      kFileWriteThrough),
            0u);
  // Write-through has to reach the descriptor as O_DSYNC, so the native flags are checked
  // directly.
  EXPECT_NE(fcntl(file.native_handle(), F_GETFL) & O_DSYNC, 0);
  ASSERT_EQ(file.Write("head", 4), 0u);
  ASSERT_EQ(file.WriteAt(10, "tail", 4), 0u);
  ASSERT_EQ(file.Write("+", 1), 0u);  // the file pointer stayed after "head"
  std::uint64_t size = 0;
  ASSERT_EQ(file.Size(&size), 0u);
  EXPECT_EQ(size, 14u);
  char buffer[32] = {};
  size_t done = 0;
  ASSERT_EQ(file.ReadAt(0, buffer, sizeof buffer, &done), 0u);
  EXPECT_EQ(done, 14u);  // short read at the end of the file
  // "head" fills bytes 0 to 3, "+" byte 4, and "tail" bytes 10 to 13; the gap of five bytes reads
  // as zeros. The explicit length 14 keeps the string from ending at the first zero.
  EXPECT_EQ(std::string(buffer, done), std::string("head+\0\0\0\0\0tail", 14));
  ASSERT_EQ(file.SetEnd(6), 0u);
  ASSERT_EQ(file.Write("!", 1), 0u);  // SetEnd moved the pointer to the new end
  ASSERT_EQ(file.ReadAt(0, buffer, sizeof buffer, &done), 0u);
  // Cutting to 6 bytes leaves "head+" and one zero, and "!" lands at offset 6. Had the pointer
  // stayed at 5, it would have replaced that zero.
  EXPECT_EQ(std::string(buffer, done), std::string("head+\0!", 7));
  // Reading beyond the end is a success with zero bytes, not an error.
  ASSERT_EQ(file.ReadAt(100, buffer, 4, &done), 0u);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(file.Flush(), 0u);
}

TEST(FileIo, SparseFilesKeepHolesAndFlatFilesTheirSpace) {
  TempFolder folder;
  constexpr std::uint64_t kSize = 1ull << 30;
  File sparse;
  ASSERT_EQ(sparse.Open(folder / "sparse.img", kAccessReadWrite, kShareNone,
                        FileDisposition::kCreateNew),
            0u);
  ASSERT_EQ(sparse.SetEnd(kSize), 0u);
  ASSERT_EQ(sparse.WriteAt(kSize - 4096, std::string(4096, 'z').data(), 4096), 0u);
  std::uint64_t size = 0, allocated = 0;
  ASSERT_EQ(sparse.Size(&size), 0u);
  ASSERT_EQ(sparse.AllocatedSize(&allocated), 0u);
  EXPECT_EQ(size, kSize);
  // Only the last 4 KiB of the 1 GiB were written, so under 1 MiB of real space shows that the
  // rest stayed a hole.
  EXPECT_LT(allocated, 1u << 20);
  // Starts at 1 so that the zero below must come from the read.
  char byte = 1;
  size_t done = 0;
  ASSERT_EQ(sparse.ReadAt(kSize / 2, &byte, 1, &done), 0u);
  EXPECT_EQ(byte, 0);

  File flat;
  ASSERT_EQ(flat.Open(folder / "flat.img", kAccessReadWrite, kShareNone,
                      FileDisposition::kCreateNew),
            0u);
  // Allocate, unlike SetEnd above, must reserve real space as well as set the size.
  ASSERT_EQ(flat.Allocate(1 << 20), 0u);
  ASSERT_EQ(flat.Size(&size), 0u);
  ASSERT_EQ(flat.AllocatedSize(&allocated), 0u);
  EXPECT_EQ(size, 1u << 20);
  EXPECT_GE(allocated, 1u << 20);

  ASSERT_EQ(flat.WriteAt(0, std::string(8192, 'a').data(), 8192), 0u);
  ASSERT_EQ(flat.ZeroRange(0, 4096), 0u);
  char pair[2];
  // Reads across the edge of the zeroed range: byte 4095 is its last, byte 4096 the first that
  // must keep its 'a'.
  ASSERT_EQ(flat.ReadAt(4095, pair, 2, &done), 0u);
  EXPECT_EQ(pair[0], 0);
  EXPECT_EQ(pair[1], 'a');
  ASSERT_EQ(flat.Size(&size), 0u);
  EXPECT_EQ(size, 1u << 20);
}

TEST(FileInfoQuery, ReportsAttributesAndTimes) {
  TempFolder folder;
  WriteText(folder / ".hidden", "12345");
  // The leading dot makes the file hidden, and mode 0444, with no write bit, makes it read-only.
  ASSERT_EQ(chmod((folder / ".hidden").c_str(), 0444), 0);
  FileInfo info;
  ASSERT_EQ(QueryFileInfo(folder / ".hidden", &info), 0u);
  EXPECT_FALSE(info.directory);
  EXPECT_TRUE(info.hidden);
  EXPECT_TRUE(info.read_only);
  EXPECT_EQ(info.size, 5u);
  EXPECT_LE(info.creation_time, info.last_write_time);
  EXPECT_GT(info.last_write_time, std::chrono::system_clock::time_point());
  // `info` still holds the file's answers, so the query must overwrite `directory` and
  // `read_only`, not just set them when true.
  ASSERT_EQ(QueryFileInfo(folder.path(), &info), 0u);
  EXPECT_TRUE(info.directory);
  EXPECT_FALSE(info.read_only);
  EXPECT_EQ(QueryFileInfo(folder / "none", &info), kErrorFileNotFound);
  EXPECT_EQ(QueryFileInfo(folder / "none/deeper", &info), kErrorPathNotFound);
}

}  // namespace
}  // namespace os
