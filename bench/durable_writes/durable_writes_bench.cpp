// The disk's own rate of durable 4 KiB writes at random places, each on stable storage on its
// own range, with 32 writers on one file and with 32 writers on each of two files: the one file
// is what tgtd written through asks of the disk, the two files what a mirror of two nodes on
// this one disk asks of it (every client write is durable on both). Half the two-file rate is
// the mirror's bound for writes made durable one by one; the service's storage shares one flush
// among the writes that arrive together, which may take it past that. Prints both rates.
//
//   bench-durable-writes DIR SIZE_MIB SECONDS
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/file.h"

namespace {

constexpr size_t kBlock = 4096;
constexpr int kWritersPerFile = 32;
constexpr size_t kFillChunk = size_t{1} << 20;

// A positive whole number, or 0.
uint64_t Positive(const char* text) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  return (*text >= '0' && *text <= '9' && *end == '\0') ? value : 0;
}

// Every block written once and flushed, as the benchmark fills its LUNs: a first write into a
// hole costs more than an overwrite.
bool OpenFilled(const std::string& path, uint64_t bytes, os::File* file) {
  if (file->Open(path, os::kAccessReadWrite, os::kShareNone, os::FileDisposition::kCreateAlways) !=
      os::kErrorSuccess) {
    return false;
  }
  const std::vector<char> chunk(kFillChunk, 0x5A);
  for (uint64_t at = 0; at < bytes; at += kFillChunk) {
    if (file->WriteAt(at, chunk.data(), chunk.size()) != os::kErrorSuccess) return false;
  }
  return file->Flush() == os::kErrorSuccess;
}

// Durable writes a second over the first `used` of `files`, each with its own 32 writers; -1
// on a failed write.
double Measure(const std::vector<os::File>& files, size_t used, uint64_t blocks, uint64_t seconds) {
  std::atomic<bool> stop{false}, failed{false};
  std::atomic<uint64_t> done{0};
  std::vector<std::thread> writers;
  for (size_t f = 0; f < used; ++f) {
    for (int w = 0; w < kWritersPerFile; ++w) {
      writers.emplace_back([&, f, w] {
        std::mt19937_64 places(f * kWritersPerFile + w + 1);
        const std::vector<char> data(kBlock, static_cast<char>(w));
        uint64_t count = 0;
        while (!stop.load(std::memory_order_relaxed)) {
          if (files[f].WriteAtDurably(places() % blocks * kBlock, data.data(), kBlock) != os::kErrorSuccess) {
            failed = true;
            break;
          }
          ++count;
        }
        done += count;
      });
    }
  }
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  stop = true;
  for (std::thread& writer : writers) writer.join();
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return failed ? -1 : static_cast<double>(done.load()) / elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t size_mib = argc == 4 ? Positive(argv[2]) : 0;
  const uint64_t seconds = argc == 4 ? Positive(argv[3]) : 0;
  if (size_mib == 0 || seconds == 0) {
    std::fprintf(stderr, "usage: bench-durable-writes DIR SIZE_MIB SECONDS\n");
    return 2;
  }
  const std::string folder = argv[1];
  const uint64_t bytes = size_mib << 20;
  std::vector<os::File> files(2);
  for (size_t f = 0; f < files.size(); ++f) {
    const std::string path = folder + "/durable-writes-" + std::to_string(f) + ".img";
    if (!OpenFilled(path, bytes, &files[f])) {
      std::fprintf(stderr, "bench-durable-writes: cannot fill %s\n", path.c_str());
      return 1;
    }
  }
  const double one = Measure(files, 1, bytes / kBlock, seconds);
  const double two = Measure(files, 2, bytes / kBlock, seconds);
  for (size_t f = 0; f < files.size(); ++f) {
    files[f].Close();
    std::remove((folder + "/durable-writes-" + std::to_string(f) + ".img").c_str());
  }
  if (one < 0 || two < 0) {
    std::fprintf(stderr, "bench-durable-writes: a durable write failed\n");
    return 1;
  }
  std::printf("one file %.0f\ntwo files %.0f\n", one, two);
  return 0;
}
