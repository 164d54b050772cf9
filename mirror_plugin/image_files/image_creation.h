// Creating the image file of a future device inside an image folder: sparse unless a flat file
// is asked for; a flat file is reserved on the disk and reads back zeros wherever it was not
// written. NTFS compression and encryption have no counterpart here and are refused as not
// supported. Any thread; one creation per path at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace duplane {

// Creation flags.
inline constexpr uint32_t kImageNoInit = 0x400;
inline constexpr uint32_t kImageDeferredInit = 0x200;
inline constexpr uint32_t kImageEncrypted = 0x100;
inline constexpr uint32_t kImageSparse = 0x80;
inline constexpr uint32_t kImageValidDataShortcut = 0x40;
inline constexpr uint32_t kImageCompressed = 0x10;
inline constexpr uint32_t kImageDeleteFirst = 0x01;

// Makes the image at the Windows path `full_path` of `size` bytes (rounded down to a multiple of
// 512). 0; 112 when a flat image does not fit; 87 for compression or encryption on a network
// path; 50 for compression or encryption elsewhere (not supported); 6 when a sparse file cannot
// be created; 29 when a flat file cannot. `password` is never logged.
uint32_t CreateNewImage(const std::string& full_path, uint64_t size, uint32_t flags,
                        const std::string& user, const std::string& password);

// Creates the flat file `path` (a Windows path) of `size` bytes with the zeroing its flags ask
// for. False on failure, with the thread's last error set and the file deleted.
bool CreateRawFile(const std::string& path, uint64_t size, uint32_t flags);

// Whether this process may set a file's valid data length without writing it: always, since a
// reserved range here reads back zeros.
bool EnableManageVolumePrivilege();

struct ZeroingBlock {
  uint64_t offset;
  uint32_t length;
};

// The blocks a flat file of `size` bytes is written with: with the shortcut 1 MiB at 0 and at
// the end; else 64 KiB at every 128 MiB and one ending at the size (only the first with
// deferred initialisation). A block that would pass the end ends at the size.
std::vector<ZeroingBlock> ZeroingBlocks(uint64_t size, bool shortcut, bool deferred);

}  // namespace duplane
