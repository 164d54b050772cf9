// The classes of the binary header view; internal to it.
#pragma once

#include <optional>
#include <string>

#include "mirror_plugin/header/disk_elements.h"

namespace duplane {

// What every kind holds: the holder and an image index, with access to the block.
class DiskPlace {
 public:
  DiskPlace(DiskHeaderHolder& holder, int32_t index) : holder_(&holder), index_(index) {}

  // The block, or null with ENXIO.
  LVDSK_HEADER* Block() const;
  // The image of the index, or null with ENXIO (no block) or EINVAL (no such image).
  LVDSK_IMAGE* Image() const;
  // The record of `code` in the image's array (the header level's for index -1); null with
  // ENOENT when it has none.
  LVDSK_PARAMETER* Parameter(uint32_t code) const;
  // Up to `bytes` bytes of the parameter's data, little-endian; errno EILSEQ when it holds fewer.
  std::optional<uint64_t> ParameterValue(uint32_t code, int bytes) const;
  // The parameter's data as text (up to its first zero byte).
  std::optional<std::string> ParameterText(uint32_t code) const;
  // DiskParameter_SetValue with its result mapped to errno: 0 or -1.
  int SetParameter(uint32_t code, const void* value, uint32_t size) const;
  // The image's file name (bounded by its buffer).
  std::optional<std::string> FileName() const;

  DiskHeaderHolder& holder() const { return *holder_; }
  int32_t index() const { return index_; }

 private:
  DiskHeaderHolder* holder_;
  int32_t index_;
};

class DiskStorageElement final : public StorageElement, private DiskPlace {
 public:
  DiskStorageElement(DiskHeaderHolder& holder, int32_t index) : DiskPlace(holder, index) {}
  std::optional<std::string> GetName() override;
  int SetName(const char* name) override;
  uint32_t GetId() override;
  std::unique_ptr<ParameterElement> GetParameter(const char* name) override;
  int32_t GetType() override;
  uint16_t GetLun() override;
  InquiryRecord GetInquiry() override;
  int SetInquiry(const InquiryRecord& inquiry) override;
  DiskGeometry GetGeometry() override;
  int SetGeometry(const DiskGeometry& geometry) override;
  std::unique_ptr<AuthenticationInfo> GetAuthentication() override;
  int SetAuthentication(const AuthenticationInfo& authentication) override;
  std::unique_ptr<TransportElement> GetTransport() override;
  uint64_t GetSize() override;
  int SetSize(uint64_t bytes) override;
  uint64_t GetOffset() override;
  int SetOffset(uint64_t bytes) override;
  uint64_t GetMaxConsumption() override;
};

class DiskNodeElement final : public NodeElement, private DiskPlace {
 public:
  DiskNodeElement(DiskHeaderHolder& holder, int32_t index) : DiskPlace(holder, index) {}
  std::optional<std::string> GetName() override;
  uint32_t GetId() override;
  std::unique_ptr<ParameterElement> GetParameter(const char* name) override;
  int EnumParameters(HeaderElementList& list) override;
  uint64_t GetFlags() override;
  int SetFlags(uint64_t flags) override;
  bool GetActive() override;
  bool GetShut() override;
  int EnumStorageRefs(HeaderElementList& list) override;
};

class DiskStorageRefElement final : public StorageRefElement, private DiskPlace {
 public:
  DiskStorageRefElement(DiskHeaderHolder& holder, int32_t index) : DiskPlace(holder, index) {}
  uint32_t GetId() override;
  std::unique_ptr<StorageElement> GetStorage() override;
};

class DiskTransportElement final : public TransportElement, private DiskPlace {
 public:
  DiskTransportElement(DiskHeaderHolder& holder, int32_t index) : DiskPlace(holder, index) {}
  uint32_t GetId() override { return 1; }
  int32_t GetType() override { return 0; }
  int EnumLinks(HeaderElementList& list, int32_t type) override;
};

class DiskLinkElement final : public LinkElement, private DiskPlace {
 public:
  DiskLinkElement(DiskHeaderHolder& holder, int32_t index, uint32_t table, uint32_t entry)
      : DiskPlace(holder, index), table_(table), entry_(entry) {}
  uint32_t GetId() override;
  std::unique_ptr<ParameterElement> GetParameter(const char* name) override;
  int32_t GetType() override;
  uint16_t GetPriority() override;
  int SetPriority(uint16_t priority) override;
  uint32_t GetConnections() override;
  int SetConnections(uint32_t connections) override;
  Ipv4Endpoint GetLocal() override;
  Ipv4Endpoint GetPeer() override;
  int SetPeer(const Ipv4Endpoint& endpoint) override;

 private:
  // The link's entry in its table; null with ENXIO (no table data) or ERANGE (beyond the count).
  LVDSK_LINK* Entry() const;
  uint32_t table_;
  uint32_t entry_;
};

class DiskParameterElement final : public ParameterElement, private DiskPlace {
 public:
  DiskParameterElement(DiskHeaderHolder& holder, int32_t index, uint32_t code)
      : DiskPlace(holder, index), code_(code) {}
  std::optional<std::string> GetName() override;
  int GetTime(BrokenDownTime* time) override;
  std::optional<std::string> GetText() override;
  std::optional<std::string> GetCharacterData() override;
  bool GetBool() override;
  char GetChar() override;
  uint64_t GetUnsigned(int bytes) override;
  int64_t GetSigned(int bytes) override;
  int SetUnsigned(uint64_t value, int bytes) override;
  int SetSigned(int64_t value, int bytes) override;
  int SetChar(char value) override;
  int SetBool(bool value) override;
  int SetTime(const BrokenDownTime& time) override;
  int SetText(const char* text) override;
  int SetCharacterData(const void* data, size_t size) override;
  size_t TextLength() override;

 private:
  uint32_t code_;
};

}  // namespace duplane
