#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "build_tree_paths.h"
#include "mirror_plugin/tracker/file_allocator.h"
#include "mirror_plugin/tracker/journal_file.h"
#include "mirror_plugin/tracker/journal_page.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_folder.h"

namespace duplane {
namespace {

const std::string kWriter = LUMIVANE_BINARY_DIR "/tests/mirror_plugin_tracker_files_writer";
constexpr uint8_t kCrashOwner[32] = {'c', 'r', 'a', 's', 'h'};

// Kills the writer after it reported `pages` pages and reopens its files: the journal ends at a
// whole page and every page verifies; the map opens at the last root it printed; the allocator
// file opens and every block it counts as allocated loads.
void KillAndReopen(int pages) {
  test_support::TemporaryFolder folder("duplane-crash");
  test_support::ChildProcess writer;
  std::string error;
  ASSERT_TRUE(writer.Start(kWriter, {folder.path()}, &error)) << error;
  ASSERT_TRUE(writer.WaitForLine("ready", 60000)) << writer.output();
  std::string last;
  for (int i = 0; i < pages; ++i) {
    const auto line = writer.WaitForLine("page ", 60000);
    ASSERT_TRUE(line) << writer.output();
    last = *line;
  }
  writer.Stop(SIGKILL);
  const long long root = std::atoll(last.substr(last.find("root ") + 5).c_str());

  JournalFile journal;
  const std::string path = folder.Path("crash_CBT_Journal_000001.lvcbt");
  ASSERT_EQ(journal.OpenOrCreate(kCrashOwner, sizeof kCrashOwner, nullptr, 0, path, false, 0, 0, 0),
            0u);
  EXPECT_EQ((journal.logical_size() - 4096) % 1048576, 0u);
  EXPECT_GE(journal.PageCount(), static_cast<uint64_t>(pages));
  for (uint64_t i = 0; i < journal.PageCount(); ++i) {
    JournalPage page;
    ASSERT_EQ(journal.ReadPage(i, page), 0u) << i;
    EXPECT_TRUE(page.VerifyRecords()) << i;
  }
  // The last root printed was flushed before its page went out.
  ASSERT_EQ(journal.region_map().Open(MappingPathOf(path), 512, false, root), 0);
  GrowableArray<WantedRange> wanted;
  ASSERT_TRUE(wanted.Append({0, 1ull << 40}));
  GrowableArray<Region> found;
  ASSERT_EQ(journal.region_map().Find(wanted, found), 0);
  EXPECT_GE(found.size(), static_cast<size_t>(pages));

  FileAllocator blocks;
  ASSERT_EQ(blocks.Open(folder.Path("blocks.lvcbm"), 4096, nullptr, 0, false), 0);
  const int64_t span = blocks.sector_size() + int64_t{blocks.blocks_per_segment()} * 4096;
  int allocated = 0;
  for (int64_t segment = blocks.sector_size(); allocated < 10000; segment += span) {
    bool any = false;
    for (uint32_t j = 0; j < blocks.blocks_per_segment(); ++j) {
      const int64_t offset = segment + blocks.sector_size() + int64_t{j} * 4096;
      if (blocks.IsAllocated(offset) != 0) continue;
      void* block = nullptr;
      ASSERT_EQ(blocks.Load(offset, &block), 0) << offset;
      any = true;
      ++allocated;
    }
    if (!any && blocks.IsAllocated(segment + blocks.sector_size()) != 0 && errno == EINVAL) break;
  }
  EXPECT_GT(allocated, 0);
  // The allocator goes on handing out blocks after the crash.
  EXPECT_NE(blocks.Allocate(0), nullptr);
}

TEST(CrashTest, FilesKilledWhileWrittenReopenConsistent) {
  for (const int pages : {1, 3, 8}) {
    SCOPED_TRACE(pages);
    KillAndReopen(pages);
  }
}

}  // namespace
}  // namespace duplane
