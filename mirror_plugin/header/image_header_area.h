// The header area that older images carry at their start: a sequence of named records, each a
// 16-byte field holding "LUMIVANE" (zero-padded), a 16-byte record name (zero-padded), a 32-bit
// value length and the value; the first record, "HEADER_SIZE", holds the area's size in bytes.
// The functions read and write through the caller's open image file; they keep no state and are
// safe from any thread for different files. Results are Windows error codes; the functions that
// return a size or a count report failure as 0 with the thread's last error set.
#pragma once

#include <cstdint>
#include <vector>

namespace os {
class File;
}

namespace duplane {

struct Lv_Partner_Info;

inline constexpr uint32_t kImageHeaderTypeImageFile = 1;
inline constexpr uint64_t kImageHeaderMinimumFile = 1048576;

// The size in bytes of the image's header area. 0 with the last error: 87 for a null or closed
// file; 1006 when the file is smaller than 1 MiB or its size cannot be read; 1168 when the file
// does not begin with "LUMIVANE" and a zero byte; the read's error.
uint32_t FindImageHeaderArea(os::File* image);

// Reads the `area_size` bytes of the header area (rounded up to whole memory pages) into two
// fresh descriptions of type 1, the local node and its partner, that replace `descriptions`,
// and into the marks and numbers (sync delay 50 and sessions 4 unless a record says otherwise).
// Returns the number of records read; 0 with the last error: 1392 for a record of an unknown
// name, one that runs past the area, or a missing partner target name or address; 13 for a
// header type other than the image file's; the read's error. The records' credentials are
// secrets and are never logged.
uint32_t ReadImageHeaderArea(os::File* image, uint32_t area_size, bool* auto_sync, bool* shut,
                             uint32_t* sync_delay, uint32_t* sessions,
                             std::vector<Lv_Partner_Info>* descriptions);

// Makes the image's header area describe an area of `size` bytes: when the current area (none
// counting as 0) differs, the first max(old, new) bytes are zeroed, which also wipes what the
// old records held, and for a non-zero size a "HEADER_SIZE" record is written at the start.
// 0, 87 when the size is not a multiple of 512, or the write's error. The caller opens the
// image unshared, so that no device that has the image open sees its start change.
uint32_t WriteImageHeaderArea(os::File* image, uint32_t size);

}  // namespace duplane
