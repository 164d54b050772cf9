// Writes the tracker's files without end until it is killed: journal pages appended to a
// journal, their regions entered into its map (flushed before each page, the root printed), and
// blocks allocated, written and freed in an allocator file. The crash tests kill it with
// SIGKILL at any moment and reopen what it left.
//
// tracker_files_writer FOLDER
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "mirror_plugin/tracker/file_allocator.h"
#include "mirror_plugin/tracker/journal_file.h"
#include "mirror_plugin/tracker/journal_page.h"
#include "platform/os/option_reader.h"

namespace {

constexpr uint32_t kPageSize = 1048576;
constexpr uint8_t kOwner[32] = {'c', 'r', 'a', 's', 'h'};

int Fail(const char* what) {
  std::printf("failed %s\n", what);
  std::fflush(stdout);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  os::OptionReader reader("mirror_plugin_tracker_files_writer");
  reader.Operand(os::TextValue(&folder, "FOLDER"), "the folder of the files it writes");
  if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;
  const std::string journal_path = folder + "/crash_CBT_Journal_000001.lvcbt";
  duplane::JournalFile journal;
  if (journal.OpenOrCreate(kOwner, sizeof kOwner, nullptr, 0, journal_path, true, 0,
                           duplane::journal::kTrackerFlags, kPageSize) != 0 ||
      journal.region_map().Open(duplane::MappingPathOf(journal_path), 512, true, -1) != 0) {
    return Fail("journal");
  }
  duplane::FileAllocator blocks;
  if (blocks.Open(folder + "/blocks.lvcbm", 4096, nullptr, 0, true) != 0) return Fail("blocks");
  std::printf("ready\n");
  std::fflush(stdout);
  std::vector<void*> held;
  uint64_t lba = 0;
  for (uint64_t round = 0;; ++round) {
    duplane::JournalPage page;
    if (page.Create(0, kPageSize, duplane::journal::kTrackerFlags) != 0) return Fail("page");
    std::vector<uint8_t> data(8 * 512, static_cast<uint8_t>(round));
    const uint64_t logical = journal.logical_size();
    while (page.AppendRecord(lba, 8, data.data(), data.size(), duplane::journal::kTrackerFlags, 0,
                             true) == 0) {
      const uint32_t offset = page.descriptor(page.header()->record_count - 1)->data_offset;
      if (journal.region_map().Insert(lba, 8, logical + offset, data.size()) < 0) {
        return Fail("insert");
      }
      lba += 8;
    }
    if (journal.region_map().Flush() != 0) return Fail("flush");
    if (journal.AppendPage(page) != 0) return Fail("append");
    // Blocks: a few allocated and written, every third freed again.
    for (int i = 0; i < 4; ++i) {
      void* block = blocks.Allocate(0);
      if (block == nullptr) return Fail("allocate");
      std::memset(block, static_cast<int>(round & 0xFF), 4096);
      if (blocks.Write(block, 4096) != 0) return Fail("write");
      held.push_back(block);
    }
    if (round % 3 == 0 && blocks.Free(held.front()) == 0) held.erase(held.begin());
    std::printf("page %llu root %lld\n", static_cast<unsigned long long>(round),
                static_cast<long long>(journal.region_map().RootPosition()));
    std::fflush(stdout);
  }
}
