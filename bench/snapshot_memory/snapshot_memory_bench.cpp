// A 1 TiB sparse image (in the folder given, else under $TMPDIR or /tmp) with a snapshot store:
// 100 snapshots, each after 40 writes of 4 KiB at random places (half on chunks that hold data,
// half on empty ones), then every snapshot read at the chunks written, the differences of each
// counted and listed, 10 snapshots deleted from the middle, the store reopened and read again.
// Prints the seconds of each step, the process's peak and current resident memory (VmHWM,
// VmRSS), the map cache's budget and the load average; the goal is a peak under 256 MiB.
// bench_snapshot_memory --help tells the operands.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/image_device/disk/image_file.h"
#include "platform/image_device/disk/map_page_cache.h"
#include "platform/image_device/disk/snapshot_store.h"
#include "platform/os/option_reader.h"

namespace {

using namespace image_device;
namespace fs = std::filesystem;

// 2^40 bytes, which is 268,435,456 blocks of 4 KiB for the random writes to choose from.
constexpr uint64_t kImageBytes = uint64_t{1} << 40;
constexpr int kWritesPerSnapshot = 40;

// Returns the rest of the first line that starts with `field`, which has to include its colon: for
// "VmHWM:" the 6 characters and the tab after them are skipped, leaving the padded number and its
// unit. Gives "?" when no line matches or the file can't be read.
std::string Status(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field, 0) == 0) return line.substr(std::strlen(field) + 1);
  }
  return "?";
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// VmHWM is the peak since the process began, so a step's line also carries the peaks of the steps
// before it; only VmRSS can fall from one line to the next.
void Report(const char* step, std::chrono::steady_clock::time_point start) {
  std::printf("%-44s %8.2f s   VmHWM %-12s VmRSS %s\n", step, SecondsSince(start),
              Status("VmHWM:").c_str(), Status("VmRSS:").c_str());
}

// Only reports the failure; the caller decides whether to stop, so most steps below set the exit
// status and go on.
bool Check(os::ErrorCode error, const char* what) {
  if (error == os::kErrorSuccess) return true;
  std::fprintf(stderr, "%s failed: %s\n", what, os::ErrorText(error).c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = getenv("TMPDIR");
  std::string base = tmp != nullptr ? tmp : "/tmp";
  uint32_t snapshots = 100;
  uint64_t cache_mib = MapPageCache::kDefaultBudget >> 20;
  os::OptionReader reader("bench_snapshot_memory");
  reader.Operand(os::TextValue(&base, "FOLDER"), "where the image goes ($TMPDIR when set)").Optional();
  reader.Operand(os::NumberValue<uint32_t>(&snapshots, 1, 1000, "SNAPSHOTS"), "how many snapshots are taken")
      .Optional();
  reader.Operand(os::NumberValue<uint64_t>(&cache_mib, 1, 65536, "CACHE_MIB"), "the map cache's budget in MiB")
      .Optional();
  if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;
  // The cache is shared by the whole process, so the budget is set before the first image is
  // opened; the shift turns MiB back into bytes.
  MapPageCache::Shared().SetBudget(static_cast<size_t>(cache_mib) << 20);
  std::string folder_template = base + "/snapshot-memory-XXXXXX";
  // mkdtemp writes the folder's real name over the X's, so it needs the string's own writable
  // buffer.
  if (mkdtemp(folder_template.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path folder = folder_template;
  const std::string image_path = (folder / "terabyte.img").string();
  // resize_file needs an existing file, so one byte is written first; the extension to 1 TiB then
  // leaves a hole instead of writing data.
  std::ofstream(image_path).put('\0');
  fs::resize_file(image_path, kImageBytes);
  std::printf("image %s: %llu GiB sparse, %u snapshots, map cache %zu MiB, load %s\n",
              image_path.c_str(), static_cast<unsigned long long>(kImageBytes >> 30), snapshots,
              MapPageCache::Shared().budget() >> 20, LoadAverage().c_str());

  // The fixed seed gives the same offsets on each run with the same number of snapshots, so runs
  // can be compared.
  std::mt19937_64 random(134);
  std::vector<uint64_t> written;  // offsets of the writes, for the reads later
  int status = 0;
  {
    // The image is declared first so that it outlives the store, which is given its address. The
    // block ends both before the image is opened again below.
    ImageFile image;
    SnapshotStore store;
    if (!Check(image.Open({image_path, 0, false, false}), "open the image") ||
        !Check(store.Open(image_path, &image), "open the store")) {
      return 1;
    }
    // Set before the first write, so that the store is told of every change to the image.
    image.SetWriteObserver(&store);
    std::vector<uint8_t> block(4096);
    auto start = std::chrono::steady_clock::now();
    std::vector<uint32_t> ids;
    for (uint32_t s = 0; s < snapshots && status == 0; ++s) {
      for (int w = 0; w < kWritesPerSnapshot; ++w) {
        // Even writes reuse an earlier offset and odd ones draw a new one. The very first write
        // has nothing to reuse, so the first round has 19 over data and 21 at new offsets; later
        // rounds have 20 of each.
        const bool over_data = w % 2 == 0 && !written.empty();
        const uint64_t offset = over_data ? written[random() % written.size()]
                                          : (random() % (kImageBytes / 4096)) * 4096;
        // memset keeps the low 8 bits: s = 250 and w = 10 fill the block with 4.
        std::memset(block.data(), static_cast<int>(s + w), block.size());
        if (!Check(image.Write(offset, block.data(), block.size()), "a write")) status = 1;
        written.push_back(offset);
      }
      SnapshotEntry entry;
      entry.name = "snapshot " + std::to_string(s);
      uint32_t id = 0;
      if (!Check(store.Create(entry, &id), "a snapshot")) status = 1;
      ids.push_back(id);
    }
    Report("writes and snapshots taken", start);

    start = std::chrono::steady_clock::now();
    std::vector<uint8_t> data(4096);
    for (const uint32_t id : ids) {
      // With 100 snapshots there are 4000 offsets, so each snapshot gets 572 reads, including
      // offsets first written after it was taken. As 7 and 40 share no factor, the reads fall on
      // different positions in each round of writes.
      for (size_t i = 0; i < written.size(); i += 7) {
        if (!Check(store.ReadAt(id, written[i], data.data(), data.size()), "a read")) status = 1;
      }
    }
    Report("every snapshot read at a seventh of the writes", start);

    start = std::chrono::steady_clock::now();
    uint64_t counted = 0;
    for (const uint32_t id : ids) {
      uint64_t chunks = 0;
      if (!Check(store.CountChangedChunks(id, kCurrentData, &chunks), "a count")) status = 1;
      counted += chunks;
    }
    uint64_t listed = 0;
    std::vector<uint64_t> sectors;
    // Each call moves `from` on to where the next one starts, until it becomes kDifferenceDone. A
    // failed call has to leave the loop, since `from` might otherwise never reach that value.
    for (uint64_t from = 0; from != kDifferenceDone;) {
      if (!Check(store.ChangedChunks(0, ids.back(), from, 512, &sectors, &from), "a listing")) {
        status = 1;
        break;
      }
      listed += sectors.size();
    }
    std::printf("  (%llu changed chunks counted over all snapshots, %llu allocated listed)\n",
                static_cast<unsigned long long>(counted), static_cast<unsigned long long>(listed));
    Report("differences counted and listed", start);

    start = std::chrono::steady_clock::now();
    // Whole-number division: 100 snapshots delete indexes 50 to 59, and fewer than 10 delete none.
    for (size_t i = ids.size() / 2; i < ids.size() / 2 + ids.size() / 10; ++i) {
      if (!Check(store.Delete(ids[i]), "a deletion")) status = 1;
    }
    Report("a tenth deleted from the middle", start);
  }
  {
    auto start = std::chrono::steady_clock::now();
    ImageFile image;
    SnapshotStore store;
    if (!Check(image.Open({image_path, 0, false, false}), "open the image again") ||
        !Check(store.Open(image_path, &image), "open the store again")) {
      status = 1;
    }
    std::vector<uint8_t> data(4096);
    // The list comes from the reopened store, not from `ids`, so deleted snapshots aren't asked
    // for: 90 remain of 100, with 130 reads each.
    for (const SnapshotEntry& entry : store.List()) {
      for (size_t i = 0; i < written.size(); i += 31) {
        if (!Check(store.ReadAt(entry.id, written[i], data.data(), data.size()), "a read")) status = 1;
      }
    }
    Report("reopened and read again", start);
  }
  uint64_t disk = 0;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    struct stat held {};
    if (stat(item.path().c_str(), &held) == 0 && S_ISREG(held.st_mode)) {
      // st_blocks counts units of 512 bytes whatever the file system's block size; the file's
      // length would count the holes too.
      disk += static_cast<uint64_t>(held.st_blocks) * 512;
    }
  }
  std::printf("peak resident memory (VmHWM): %s; disk taken: %llu MiB; load %s\n",
              Status("VmHWM:").c_str(), static_cast<unsigned long long>(disk >> 20),
              LoadAverage().c_str());
  fs::remove_all(folder);
  return status;
}
