/*
 * Holds a bit array in anonymous memory pages and reads, writes, counts, searches and grows it. A
 * non-null page pointer is the sign that the store is initialised, and the size in bits kept
 * beside it bounds the accesses and gives the length to unmap, so the two must change together.
 * Bits past the size in the last byte stay zero, which lets counting, searching and growing work
 * on whole bytes. Initialize has to come before use, and Deinitialize returns the store to its
 * empty state.
 */
#include "mirror_plugin/link/bitmap_store.h"

#include <sys/mman.h>

#include <bit>
#include <cerrno>
#include <cinttypes>
#include <cstring>

#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr uint32_t kNotInitialized = 6;
constexpr uint32_t kOutOfRange = 87;
constexpr uint32_t kExtendNotInitialized = 31;
constexpr uint32_t kAlreadyInitialized = 1247;
constexpr uint32_t kStoreNotInitialized = 5023;

// Rounds up to whole bytes: 8 bits need 1 byte, 9 bits need (9 + 7) / 8 = 2.
uint64_t BytesFor(uint64_t bits) { return (bits + 7) / 8; }

// Zeroed pages of their own for `bytes`, or null with the system's reason.
uint8_t* CommitZeroed(uint64_t bytes, uint32_t* error) {
  // mmap refuses a length of 0, so that case takes the failure path without a call and gets the
  // out of range code. Anonymous pages start as zeros, so a new store has all its bits clear
  // without a memset.
  void* memory = bytes == 0 ? MAP_FAILED
                            : mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (memory == MAP_FAILED) {
    *error = bytes == 0 ? kOutOfRange : os::kErrorNotEnoughMemory;
    return nullptr;
  }
  return static_cast<uint8_t*>(memory);
}

// munmap needs the length as well as the address, so the caller must pass the byte count the pages
// were mapped with.
bool Release(uint8_t* memory, uint64_t bytes) { return munmap(memory, bytes) == 0; }

void LogAllocationFailure(const char* method, uint64_t bytes, uint32_t error) {
  LogAlways("%s: EXITing with failure(failed), VirtualAlloc(len 0x%" PRIX64 "(%" PRIu64
            ")) failed with error %d!",
            method, bytes, bytes, static_cast<int>(error));
}

}  // namespace

// A default for stores that can write only single bits; CRamBitMapStore overrides it.
uint32_t CBitMapStore::WriteBits(uint64_t, uint64_t, uint32_t) { return os::kErrorNotSupported; }

// Frees the pages if the owner did not; after an earlier Deinitialize this only logs.
CRamBitMapStore::~CRamBitMapStore() { Deinitialize(); }

uint32_t CRamBitMapStore::Initialize(uint64_t size_in_bits) {
  static const char kName[] = "CRamBitMapStore::Initialize";
  FunctionTracer trace(kName);
  // Mapping again would lose the pointer to the old pages and the bits in them, so the owner must
  // call Deinitialize first.
  if (m_pBitMap != nullptr) {
    LogAlways("%s: Bitmap already initialized!", kName);
    return kAlreadyInitialized;
  }
  uint32_t error = 0;
  uint8_t* bits = CommitZeroed(BytesFor(size_in_bits), &error);
  if (bits == nullptr) {
    LogAllocationFailure(kName, BytesFor(size_in_bits), error);
    return error;
  }
  // Set only once the pages exist, so a failed call leaves the store uninitialised and it can be
  // tried again.
  m_pBitMap = bits;
  m_stBitMapSizeInBits = size_in_bits;
  LogDetail("%s: Sync storage bitmap has been initialized.", kName);
  return 0;
}

// Calling this on an empty store is a success, so repeated calls do no harm.
uint32_t CRamBitMapStore::Deinitialize() {
  static const char kName[] = "CRamBitMapStore::Deinitialize";
  if (m_pBitMap == nullptr) {
    LogDetail("%s: Bitmap was not initialized.", kName);
    return 0;
  }
  // The size is still needed here to work out the length. On failure pointer and size both stay,
  // and the store keeps its bits.
  if (!Release(m_pBitMap, BytesFor(m_stBitMapSizeInBits))) {
    const uint32_t error = os::kErrorInvalidParameter;
    LogAlways("%s: VirtualFree(m_pBitMap(0x%p)) failed, error code %d", kName,
              static_cast<void*>(m_pBitMap), static_cast<int>(error));
    return error;
  }
  m_pBitMap = nullptr;
  m_stBitMapSizeInBits = 0;
  return 0;
}

// On an error `*value` is left as it was, so the result code must be checked before the value is
// used. Offset 10 reads bit 2 of byte 1.
uint32_t CRamBitMapStore::ReadBit(uint64_t offset, uint32_t* value) {
  static const char kName[] = "CRamBitMapStore::ReadBit";
  if (m_pBitMap == nullptr) {
    LogAlways("%s: Bitmap was not initialized.", kName);
    return kNotInitialized;
  }
  if (offset >= m_stBitMapSizeInBits) {
    LogAlways("%s: Bitmap offset is out of range p_ullBitOffset(%" PRIu64
              ") >= m_stBitMapSizeInBits(%" PRIu64 ")!",
              kName, offset, m_stBitMapSizeInBits);
    return kOutOfRange;
  }
  *value = (m_pBitMap[offset / 8] >> (offset % 8)) & 1u;
  return 0;
}

uint32_t CRamBitMapStore::WriteBit(uint64_t offset, uint32_t value) {
  static const char kName[] = "CRamBitMapStore::WriteBit";
  if (m_pBitMap == nullptr) {
    LogAlways("%s: Bitmap was not initialized.", kName);
    return kNotInitialized;
  }
  if (offset >= m_stBitMapSizeInBits) {
    LogAlways("%s: Bitmap offset is out of range p_ullBitOffset(%" PRIu64
              ") >= m_stBitMapSizeInBits(%" PRIu64 ")!",
              kName, offset, m_stBitMapSizeInBits);
    return kOutOfRange;
  }
  // Offset 10 gives 1 << 2 = 0x04 in byte 1; the other seven bits of that byte are kept.
  const uint8_t mask = static_cast<uint8_t>(1u << (offset % 8));
  // Any non-zero value sets the bit, not just 1.
  if (value != 0) {
    m_pBitMap[offset / 8] |= mask;
  } else {
    m_pBitMap[offset / 8] &= static_cast<uint8_t>(~mask);
  }
  return 0;
}

uint32_t CRamBitMapStore::WriteBits(uint64_t first, uint64_t count, uint32_t value) {
  static const char kName[] = "CRamBitMapStore::WriteBits";
  // Written as a subtraction because first + count could wrap past 64 bits. With 100 bits, first
  // 98 and count 3 are refused, since 3 > 100 - 98. After this check the sum in the loop below
  // cannot wrap either, and a count of 0 writes nothing.
  if (first > m_stBitMapSizeInBits || count > m_stBitMapSizeInBits - first) {
    LogAlways("%s: out of range (%" PRIu64 ", %" PRIu64 ")", kName, first, count);
    return kOutOfRange;
  }
  if (m_pBitMap == nullptr) {
    LogAlways("%s: The bitmap was not initialized.", kName);
    return kStoreNotInitialized;
  }
  for (uint64_t bit = first; bit < first + count; ++bit) {
    const uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
    if (value != 0) {
      m_pBitMap[bit / 8] |= mask;
    } else {
      m_pBitMap[bit / 8] &= static_cast<uint8_t>(~mask);
    }
  }
  return 0;
}

uint32_t CRamBitMapStore::GetCountOfBitsAreSet(uint64_t* count) {
  if (m_pBitMap == nullptr) {
    LogAlways("%s: Bitmap was not initialized.", "CRamBitMapStore::GetCountOfBitsAreSet");
    return kNotInitialized;
  }
  uint64_t set = 0;
  // Whole bytes can be counted because the writers refuse offsets past the size, so spare bits in
  // the last byte are never set.
  const uint64_t bytes = BytesFor(m_stBitMapSizeInBits);
  for (uint64_t at = 0; at < bytes; ++at) {
    set += static_cast<uint64_t>(std::popcount(m_pBitMap[at]));
  }
  *count = set;
  return 0;
}

uint32_t CRamBitMapStore::GetFirstSetBit(uint64_t start, uint64_t* offset) {
  if (m_pBitMap == nullptr) {
    LogAlways("%s: Bitmap was not initialized.", "CRamBitMapStore::GetFirstSetBit");
    return kNotInitialized;
  }
  *offset = kNoSetBit;
  // A start past the end is no error: the caller gets success with kNoSetBit. This also covers a
  // size of 0 before the subtraction below.
  if (start >= m_stBitMapSizeInBits) return 0;
  const uint64_t last_byte = (m_stBitMapSizeInBits - 1) / 8;
  // The search starts with the whole byte that holds `start`, so the result can lie before it:
  // with bits 9 and 20 set, a start of 13 looks at byte 1 first and yields 9.
  for (uint64_t at = start / 8; at <= last_byte; ++at) {
    if (m_pBitMap[at] != 0) {
      *offset = at * 8 + static_cast<uint64_t>(std::countr_zero(m_pBitMap[at]));
      break;
    }
  }
  return 0;
}

uint32_t CRamBitMapStore::ExtendBitMap(uint64_t new_size_in_bits) {
  static const char kName[] = "CRamBitMapStore::ExtendBitMap";
  FunctionTracer trace(kName);
  if (new_size_in_bits <= m_stBitMapSizeInBits) {
    LogAlways("%s: New bitmap size can't be equal or less then the old one!", kName);
    return kOutOfRange;
  }
  if (m_pBitMap == nullptr) {
    LogAlways("%s: Bitmap isn't initialized!", kName);
    return kExtendNotInitialized;
  }
  uint32_t error = 0;
  // The new pages are mapped before the old ones are given up, so when memory runs out the store
  // stays usable at its old size.
  uint8_t* bits = CommitZeroed(BytesFor(new_size_in_bits), &error);
  if (bits == nullptr) {
    LogAllocationFailure(kName, BytesFor(new_size_in_bits), error);
    return error;
  }
  // Growing from 10 to 20 bits copies 2 bytes into 3. The spare bits of the second byte are zero,
  // so bits 10 to 19 start clear.
  const uint64_t old_bytes = BytesFor(m_stBitMapSizeInBits);
  std::memcpy(bits, m_pBitMap, old_bytes);
  // A failure here is only logged, since the new pages already hold all the bits and the store can
  // go on with them.
  if (!Release(m_pBitMap, old_bytes)) {
    LogAlways("%s: VirtualFree(m_pBitMap(0x%p)) failed, error code %d", kName,
              static_cast<void*>(m_pBitMap), static_cast<int>(os::kErrorInvalidParameter));
  }
  m_pBitMap = bits;
  m_stBitMapSizeInBits = new_size_in_bits;
  return 0;
}

}  // namespace duplane
