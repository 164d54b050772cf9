// The memory of binary header blocks: page-aligned, zero-filled allocations that know their
// capacity, grown in place while the pages have room and moved with one copy otherwise.
#include <cstdlib>
#include <cstring>

#include "mirror_plugin/header/disk_header.h"
#include "mirror_plugin/header/disk_header_memory.h"
#include "mirror_plugin/header/disk_trace.h"
#include "mirror_plugin/header/header_limits.h"
#include "mirror_plugin/runtime/pointer_text.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

// The block follows one page that records its capacity, so the block itself stays aligned.
uint8_t* AllocateBlock(size_t bytes) {
  // Rounds up to whole pages: one byte more than a page takes two, an exact multiple stays as it
  // is. The spare bytes are what ReserveMemoryBlock later grows into.
  const size_t capacity = (bytes + kHeaderPageSize - 1) / kHeaderPageSize * kHeaderPageSize;
  // std::aligned_alloc wants a size that is a multiple of the alignment; the rounded capacity plus
  // one page keeps to that.
  auto* base = static_cast<uint8_t*>(std::aligned_alloc(kHeaderPageSize, capacity + kHeaderPageSize));
  if (base == nullptr) {
    os::SetThreadError(os::kErrorNotEnoughMemory);
    return nullptr;
  }
  // Callers rely on the zeros: array slots not yet initialised have type 0, and newly reserved
  // bytes need no clearing.
  std::memset(base, 0, capacity + kHeaderPageSize);
  // The recorded capacity leaves out the leading page, so it compares directly with a header's
  // used length.
  std::memcpy(base, &capacity, sizeof capacity);
  return base + kHeaderPageSize;
}

// Steps back over the capacity page to the address the allocator returned; the block pointer
// itself must not go to std::free.
void FreeBlock(void* block) { std::free(static_cast<uint8_t*>(block) - kHeaderPageSize); }

}  // namespace

// Reads the page in front of the block, so the pointer must be the start of a block made by
// AllocateBlock, not a header placed in other memory.
size_t DiskHeader_Capacity(const LVDSK_HEADER* pDiskHeader) {
  size_t capacity = 0;
  std::memcpy(&capacity, reinterpret_cast<const uint8_t*>(pDiskHeader) - kHeaderPageSize,
              sizeof capacity);
  return capacity;
}

// Gives a zeroed block without signature, counts or used length, which the caller has to fill in;
// null with the thread's error set when memory runs out.
LVDSK_HEADER* AllocateDiskHeaderBlock(size_t bytes) {
  return reinterpret_cast<LVDSK_HEADER*>(AllocateBlock(bytes));
}

bool DiskHeader_InitDefault(void* pvDiskHeader, uint32_t ulHashType) {
  DiskTrace trace("DiskHeader_InitDefault",
                  "%s called with parameter(s): pvDiskHeader(" LV_POINTER "), ulHashType(%d).\n",
                  "DiskHeader_InitDefault", PointerValue(pvDiskHeader), int(ulHashType));
  if (pvDiskHeader == nullptr) {
    trace.Fail(os::kErrorInvalidParameter,
               "%s exiting with error: invalid argument(s) passed(%d).\n", trace.function(),
               int(os::kErrorInvalidParameter));
    trace.Return(os::kErrorInvalidParameter);
    return false;
  }
  auto* header = static_cast<LVDSK_HEADER*>(pvDiskHeader);
  // Clears the fixed area only, not the arrays behind it. Length, counts and offsets become 0, so
  // they must be set after this call, as DiskHeader_Create does.
  std::memset(header, 0, kDiskHeaderFixedSize);
  std::memcpy(header->signature, kDiskHeaderSignature, sizeof header->signature);
  header->major_version = 1;
  header->minor_version = 0;
  header->hash_type = ulHashType;
  trace.Return(0);
  return true;
}

LVDSK_HEADER* DiskHeader_Create(uint32_t nParameters, uint32_t nImgDescriptors) {
  DiskTrace trace("DiskHeader_Create",
                  "%s called with parameter(s): nParameters(%u), nImgDescriptors(%u).\n",
                  "DiskHeader_Create", nParameters, nImgDescriptors);
  // Computed in 64 bits so that large counts cannot wrap before the limit check. Ten parameters
  // and two images take 256 + 160 + 80 = 496 bytes.
  const uint64_t size = uint64_t{kDiskHeaderFixedSize} + uint64_t{sizeof(LVDSK_PARAMETER)} * nParameters +
                        uint64_t{sizeof(LVDSK_IMAGE)} * nImgDescriptors;
  if (size > UINT32_MAX) {
    trace.Fail(os::kErrorInvalidParameter,
               "%s exiting with error: invalid argument(s) passed(%d).\n", trace.function(),
               int(os::kErrorInvalidParameter));
    return trace.ReturnPointer<LVDSK_HEADER>(nullptr, os::kErrorInvalidParameter);
  }
  auto* header = reinterpret_cast<LVDSK_HEADER*>(AllocateBlock(size));
  if (header == nullptr) return trace.ReturnPointer(header, os::ThreadError());
  DiskHeader_InitDefault(header, kHashMd5);
  header->length = static_cast<uint32_t>(size);
  header->parameter_count = nParameters;
  // The parameter array starts right after the fixed area, and its offset is set even for a count
  // of 0. The images follow the parameters, at 416 for ten of them; without images their offset is
  // 0.
  header->parameter_offset = kDiskHeaderFixedSize;
  header->image_count = nImgDescriptors;
  header->image_offset =
      nImgDescriptors != 0 ? kDiskHeaderFixedSize + uint32_t(sizeof(LVDSK_PARAMETER)) * nParameters : 0;
  return trace.ReturnPointer(header, 0);
}

// Carries over disk size, geometry and SCSI identity only. The parameter and image arrays are new,
// zeroed and sized by the arguments, to be filled by the caller. Version and hash type are the
// defaults from DiskHeader_InitDefault, not the source's, and the check value stays zero.
LVDSK_HEADER* DiskHeader_CreateCopy(const LVDSK_HEADER* pSource, uint32_t nParameters,
                                    uint32_t nImgDescriptors) {
  DiskTrace trace("DiskHeader_CreateCopy",
                  "%s called with parameter(s): pSource(" LV_POINTER
                  "), nParameters(%u), nImgDescriptors(%u).\n",
                  "DiskHeader_CreateCopy", PointerValue(pSource), nParameters, nImgDescriptors);
  if (pSource == nullptr) {
    trace.Fail(os::kErrorInvalidParameter,
               "%s exiting with error: invalid argument(s) passed(%d).\n", trace.function(),
               int(os::kErrorInvalidParameter));
    return trace.ReturnPointer<LVDSK_HEADER>(nullptr, os::kErrorInvalidParameter);
  }
  LVDSK_HEADER* header = DiskHeader_Create(nParameters, nImgDescriptors);
  if (header == nullptr) return trace.ReturnPointer(header, os::ThreadError());
  header->reserved64 = pSource->reserved64;
  header->sector_size = pSource->sector_size;
  header->disk_size = pSource->disk_size;
  std::memcpy(header->vendor, pSource->vendor, sizeof header->vendor);
  std::memcpy(header->product, pSource->product, sizeof header->product);
  std::memcpy(header->revision, pSource->revision, sizeof header->revision);
  header->sectors_per_track = pSource->sectors_per_track;
  header->tracks_per_cylinder = pSource->tracks_per_cylinder;
  header->cylinders = pSource->cylinders;
  std::memcpy(header->serial, pSource->serial, sizeof header->serial);
  std::memcpy(header->eui64, pSource->eui64, sizeof header->eui64);
  header->identifier_length = pSource->identifier_length;
  return trace.ReturnPointer(header, 0);
}

// Returns 1 when the block was freed and 0 for null. All pointers into the block are invalid
// afterwards.
int DiskHeader_Destroy(LVDSK_HEADER* pDiskHeader) {
  DiskTrace trace("DiskHeader_Destroy",
                  "%s called with parameter(s): pDiskHeader(" LV_POINTER ").\n",
                  "DiskHeader_Destroy", PointerValue(pDiskHeader));
  if (pDiskHeader == nullptr) {
    trace.Fail(os::kErrorInvalidParameter,
               "%s exiting with error: invalid argument(s) passed(%d).\n", trace.function(),
               int(os::kErrorInvalidParameter));
    trace.Return(os::kErrorInvalidParameter);
    return 0;
  }
  FreeBlock(pDiskHeader);
  trace.Return(0);
  return 1;
}

// Appends at the used length without padding: with 496 bytes in use, a request for 260 returns the
// address at offset 496 and sets the length to 756. A request for 0 bytes is refused.
void* ReserveMemoryBlock(LVDSK_HEADER** ppDiskHeader, uint32_t size) {
  if (ppDiskHeader == nullptr || *ppDiskHeader == nullptr || size == 0) {
    os::SetThreadError(os::kErrorInvalidParameter);
    return nullptr;
  }
  LVDSK_HEADER* header = *ppDiskHeader;
  const uint64_t used = header->length;
  const uint64_t needed = used + size;
  // The length field and the offsets inside the block are 32 bits wide, so a block cannot grow
  // beyond that range.
  if (needed > UINT32_MAX) {
    os::SetThreadError(os::kErrorInvalidParameter);
    return nullptr;
  }
  if (DiskHeader_Capacity(header) < needed) {
    uint8_t* moved = AllocateBlock(needed);
    // The old block and the caller's pointer are still untouched here, so after a failed
    // allocation the header remains usable.
    if (moved == nullptr) return nullptr;
    // Only the used bytes are copied; those behind them are already zero. The old block is freed
    // after the copy, and the caller's pointer is replaced so that it does not refer to freed
    // memory.
    std::memcpy(moved, header, used);
    FreeBlock(header);
    header = reinterpret_cast<LVDSK_HEADER*>(moved);
    *ppDiskHeader = header;
  }
  header->length = static_cast<uint32_t>(needed);
  os::SetThreadError(0);
  // Taken from the possibly moved block and the old length. Other pointers into the block must be
  // derived again from `*ppDiskHeader`.
  return reinterpret_cast<uint8_t*>(header) + used;
}

}  // namespace duplane
