// The byte layout of the change tracker's journal files (".lvcbt": a 4096-byte header area, then
// pages of records) and the rules by which a reader accepts them: the checksums, the space a
// page reserves for its descriptor table, and the checks of a page image and of a journal
// header. Journal files come from partners too (shipped journals), so every offset and length
// is checked before it is trusted. All integers are little-endian. Pure functions; the checks
// set the thread's last error and answer true or false.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace duplane::journal {

static_assert(std::endian::native == std::endian::little, "the files are little-endian");

// Checksum kinds, bits 6-7 of a flags field.
inline constexpr uint32_t kChecksumKindMask = 0xC0;
inline constexpr uint32_t kChecksumFoldingHash = 0x40;
inline constexpr uint32_t kChecksumCrc32 = 0x80;
// Data marks, bits 1-2 of a flags field.
inline constexpr uint32_t kDataMarkMask = 0x06;
inline constexpr uint32_t kNewData = 0x02;
inline constexpr uint32_t kOldData = 0x04;
inline constexpr uint32_t kMixedData = 0x06;
// The flags the tracker writes: CRC-32 and new data.
inline constexpr uint32_t kTrackerFlags = kChecksumCrc32 | kNewData;
// A journal header's flag: its page count is kept while the journal is open too (each page
// appended counts in it once it reached the file), so that an open journal cut at a page
// boundary is told from one that has fewer pages. Journals without it read as before.
inline constexpr uint32_t kOpenPageCount = 0x100;

inline constexpr uint32_t kIoUnit = 4096;  // every transfer is whole units at unit offsets
inline constexpr uint32_t kHeaderAreaSize = 4096;
inline constexpr uint32_t kJournalHeaderSize = 128;
inline constexpr uint32_t kPageHeaderSize = 32;
inline constexpr uint32_t kDescriptorSize = 32;
inline constexpr size_t kIdSize = 32;
inline constexpr char kSignature[14] = "LVCBT Journal";
inline constexpr uint32_t kMaxSectorsPerRecord = 65535;
// The table reservation's 32-bit arithmetic holds for smaller pages only.
inline constexpr uint32_t kPageSizeLimit = (1u << 27) - 4096;

struct JournalHeader {
  uint32_t checksum;       // of bytes 4 .. header_size - 1, by the kind in `flags`
  uint32_t header_size;    // 128
  uint16_t version_major;  // 1
  uint16_t version_minor;  // 0
  uint32_t flags;
  uint32_t data_offset;  // 4096: page 0 starts here
  uint32_t page_size;    // a non-zero multiple of 4096
  uint64_t page_count;   // set when sealed; while open, too, with kOpenPageCount
  uint64_t creation_time;
  uint64_t seal_time;  // 0 while open
  char signature[14];
  uint8_t reserved[2];
  uint8_t owner_id[kIdSize];
  uint8_t seal_id[kIdSize];
};
static_assert(sizeof(JournalHeader) == kJournalHeaderSize);
static_assert(offsetof(JournalHeader, signature) == 48);
static_assert(offsetof(JournalHeader, owner_id) == 64);
static_assert(offsetof(JournalHeader, seal_id) == 96);

struct JournalPageHeader {
  uint32_t checksum;      // of bytes 4 .. table end - 1 (header and descriptors, not the data)
  uint32_t table_offset;  // 32
  uint32_t seal_tag_low;
  uint32_t seal_tag_high;
  uint32_t flags;
  uint32_t record_count;
  uint64_t page_time;
};
static_assert(sizeof(JournalPageHeader) == kPageHeaderSize);

struct RecordDescriptor {
  uint32_t checksum;        // of the record's data, by the kind in `flags`
  uint8_t descriptor_size;  // 32
  uint8_t flags;
  uint16_t sector_count;  // 1 to 65535
  uint64_t first_lba;
  uint32_t data_offset;  // from the page's start
  uint32_t data_length;
  uint64_t record_time;
};
static_assert(sizeof(RecordDescriptor) == kDescriptorSize);
static_assert(offsetof(RecordDescriptor, first_lba) == 8);
static_assert(offsetof(RecordDescriptor, record_time) == 24);

// The folding hash: h = h * 16 + c * 13 for every byte c taken as signed, folding the top four
// bits back in (0x0FFFFF03 for the byte 0xFF).
uint32_t FoldingHash(const void* data, size_t length);
// The checksum of `data` by the kind in `flags`: folding hash, CRC-32 or none (0).
uint32_t Checksum(uint32_t flags, const void* data, size_t length);

// The bytes a page of `page_size` reserves for its header and descriptor table (the offset of
// its data area): (page_size + 128 x table_offset) x 32 / 4128 rounded up to 4096, in 32-bit
// arithmetic; 65536 for 8 MiB, 8192 for 1 MiB.
uint32_t DescriptorTableSpace(uint32_t page_size, uint32_t table_offset = kPageHeaderSize);
// The descriptors that space holds.
inline uint32_t DescriptorCapacity(uint32_t page_size) {
  return DescriptorTableSpace(page_size) / kDescriptorSize - 1;
}

// The page check of an image of `available` bytes: 87 no image; 6603 shorter than its header
// or its descriptor table; 6609 a table offset below 32 or descriptors smaller than 32 bytes;
// 1132 a first record whose data does not start at a multiple of 4096 at or after the table;
// 6817 a header checksum that does not match.
bool CheckJournalPage(const uint8_t* image, size_t available);

// The descriptors of a page image that passed CheckJournalPage, held against the page: each
// record covers 1 to 65535 sectors, its data follows the previous record's without gap and
// ends inside the first `page_size` bytes, and, with `sector_size` not 0, its length is its
// sector count times that size; 6609 otherwise.
bool CheckJournalRecords(const uint8_t* image, uint32_t page_size, uint32_t sector_size);

// The journal header check of an image of `*length` bytes against the expected owner id of
// `id_length` bytes: 87 no image or id; 6603 with the needed length in `*length` when the image
// is shorter than the header; 6609 a header size below 128 or a page size that is 0, not a
// multiple of 4096 or not below kPageSizeLimit; 6614 a checksum mismatch; 6613 a wrong signature; 4321 another owner.
bool CheckJournalHeader(const uint8_t* image, uint32_t* length, const uint8_t* owner_id,
                        size_t id_length);

// Stores the checksum of a journal header by its flags.
void SealJournalHeader(JournalHeader& header);

// The checksum of a page image: over its header and its first `record_count` descriptors.
uint32_t PageChecksum(const uint8_t* image);

// Seconds since 1970 (UTC) now.
uint64_t JournalTimeNow();

}  // namespace duplane::journal
