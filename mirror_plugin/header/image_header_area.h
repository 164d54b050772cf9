// The tagged header area at the start of a mirrored device's image file: records back to back
// from offset 0, each a 16-byte tag "LUMIVANE" (NUL-padded), a 16-byte key (NUL-padded), a 32-bit
// little-endian value length and the value. The first record, "HEADER_SIZE", holds the area's
// size in bytes; the image data lies behind the area. Images of older releases keep a two-node
// mirror's configuration in further records of the same area. The functions address the caller's
// open image from offset 0, keep no state and are safe from any thread for different files. They
// log nothing; the records' credentials are secrets.
#pragma once

#include <cstdint>
#include <vector>

namespace os {
class File;
}

namespace duplane {

struct Lv_Partner_Info;

inline constexpr uint64_t kImageHeaderMinimumFile = 1048576;
// The header type of the older configuration records, compared without regard to case.
inline constexpr char kTaggedHeaderType[] = "Vorlanset_HA";

// The size in bytes of the image's header area; 0 with the thread's last error: 87 for a null
// or closed file; 1006 when the file is smaller than 1 MiB or its size cannot be had; 1168 when
// the first 16 bytes are not the tag; 1392 for a size past the file's end; the read's error.
// The first record's key is not checked.
uint32_t TaggedHeader_GetSize(os::File* image);

// Makes the area describe `size` bytes: 87 when the size is not a multiple of 512; the error of
// reading the current size (a file without the tag counts as size 0); 0 without a write when
// the size is the current one. Otherwise the first max(old, new) bytes are cleared, which erases
// every older configuration record, and for a non-zero size the size record is written there;
// the rest of the last memory page is written back as it was. The caller opens the image
// unshared, so that no device that has the image open sees its start change.
uint32_t TaggedHeader_SetSize(os::File* image, uint32_t size);

// Reads the older configuration records of an area of `area_size` bytes into two fresh
// descriptions of type 1 that replace `descriptions` (the local node and its partner) and into
// the outs (delay 50 and sessions 4 unless a record says otherwise; the two flags keep what the
// caller put in unless a record sets them). Returns the number of records read after the size
// record, and sets the thread's last error: 0 on success; 87 for a null or closed file or an
// area of 0; 13 at a header type other than kTaggedHeaderType; 1392 for a damaged or incomplete
// header (an unknown key, a record that reaches past the area, a partner address over 15 or a
// CHAP text over 259 characters, a missing port, partner target name or partner address); the
// read's error. On a failure the descriptions are partly filled and meant to be discarded.
uint32_t TaggedHeader_ReadPartners(os::File* image, uint32_t area_size, bool* auto_sync,
                                   bool* shut, uint32_t* sync_delay, uint32_t* sessions,
                                   std::vector<Lv_Partner_Info>* descriptions);

// Clears, in place, the values of the area's CHAP login and secret records, once a header that
// keeps them sealed has been made from the area; the records themselves stay, so the area still
// reads (with empty credentials). 0, or the error of reading the size or of the read or write.
uint32_t TaggedHeader_WipeCredentials(os::File* image);

}  // namespace duplane
