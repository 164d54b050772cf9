// The stores of a bit array that a partner's change bitmap keeps its bits in: the abstract
// CBitMapStore and CRamBitMapStore, whose bits lie in zeroed pages of their own, bit n in bit
// (n mod 8) of byte n / 8. Results are Windows error codes (0 success, 6 not initialised, 87 out
// of range, 31 extend before initialise, 1247 already initialised, 5023 WriteBits before
// initialise). No lock of their own: the owner holds one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace duplane {

inline constexpr uint64_t kNoSetBit = 0xFFFFFFFFFFFFFFFFull;

class CBitMapStore {
 public:
  CBitMapStore() = default;
  virtual ~CBitMapStore() = default;
  CBitMapStore(const CBitMapStore&) = delete;
  CBitMapStore& operator=(const CBitMapStore&) = delete;

  virtual uint32_t ReadBit(uint64_t offset, uint32_t* value) = 0;
  virtual uint32_t WriteBit(uint64_t offset, uint32_t value) = 0;
  // Bits first .. first + count - 1; a store without it answers 50.
  virtual uint32_t WriteBits(uint64_t first, uint64_t count, uint32_t value);
  virtual uint32_t GetCountOfBitsAreSet(uint64_t* count) = 0;
  // A set bit from the byte that holds `start` on (kNoSetBit when none).
  virtual uint32_t GetFirstSetBit(uint64_t start, uint64_t* offset) = 0;
  virtual uint64_t GetBitMapSizeInBits() = 0;
  virtual uint32_t ExtendBitMap(uint64_t new_size_in_bits) = 0;
};

class CRamBitMapStore final : public CBitMapStore {
 public:
  CRamBitMapStore() = default;
  ~CRamBitMapStore() override;

  uint32_t Initialize(uint64_t size_in_bits);
  uint32_t Deinitialize();

  uint32_t ReadBit(uint64_t offset, uint32_t* value) override;
  uint32_t WriteBit(uint64_t offset, uint32_t value) override;
  uint32_t WriteBits(uint64_t first, uint64_t count, uint32_t value) override;
  uint32_t GetCountOfBitsAreSet(uint64_t* count) override;
  uint32_t GetFirstSetBit(uint64_t start, uint64_t* offset) override;
  uint64_t GetBitMapSizeInBits() override { return m_stBitMapSizeInBits; }
  uint32_t ExtendBitMap(uint64_t new_size_in_bits) override;

 private:
  uint8_t* m_pBitMap = nullptr;
  uint64_t m_stBitMapSizeInBits = 0;
};

}  // namespace duplane
