// The older binary disk header of a mirrored device: one relocatable block, LVDSK_HEADER, read
// from and written to its file whole. A fixed 256-byte area (signature "LVS_DISK", version,
// used length, MD5 check value, disk size and geometry, SCSI identity) is followed by an array
// of header-level parameters, an array of image descriptors (image 0 the device itself, images
// 1 and up its partners) and the blocks those arrays point to. Every reference inside the block
// is a 32-bit offset from its first byte, so the block may move when it grows: functions that
// reserve memory take the address of the caller's block pointer and may replace the block, and
// pointers into the block taken before such a call are stale after it.
//
// Results: functions returning an error code report through it; those returning a pointer,
// index, count or flag report through the thread's last error (0 on success). Codes: 87 invalid
// parameter, 13 invalid data, 122 insufficient buffer, 1168 not found, 1247 already initialised,
// 2014 duplicate type. A block belongs to one thread at a time; nothing here locks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os {
class File;
}

namespace duplane {

#pragma pack(push, 1)

struct LVDSK_HEADER {
  char signature[8];            // 0: "LVS_DISK"
  uint16_t major_version;       // 8
  uint16_t minor_version;       // 10
  uint32_t length;              // 12: bytes in use, from 0 through the last reserved block
  uint8_t check[32];            // 16: MD5 digest, then 16 zero bytes
  uint32_t hash_type;           // 48: 1 = MD5
  uint8_t reserved52[12];       // 52
  uint32_t reserved64;          // 64: carried over by DiskHeader_CreateCopy
  uint32_t sector_size;         // 68
  uint64_t disk_size;           // 72: in sectors
  char vendor[8];               // 80: blank-padded; first byte 0 = not set
  char product[16];             // 88
  char revision[4];             // 104
  uint8_t sectors_per_track;    // 108
  uint8_t tracks_per_cylinder;  // 109
  uint16_t cylinders;           // 110
  char serial[32];              // 112: zero-padded
  uint8_t eui64[16];            // 144
  uint32_t identifier_length;   // 160: 16 when the identity is stored
  uint8_t reserved164[12];      // 164
  uint32_t image_count;         // 176
  uint32_t image_offset;        // 180: 0 when there are no images
  uint32_t parameter_count;     // 184
  uint32_t parameter_offset;    // 188
  uint8_t reserved192[64];      // 192
};
// The fixed area at the start of every block.
inline constexpr uint32_t kDiskHeaderFixedSize = sizeof(LVDSK_HEADER);
static_assert(sizeof(LVDSK_HEADER) == 256);

struct LVDSK_IMAGE {
  uint32_t type;              // 0: 1
  uint32_t sector_size;       // 4
  uint64_t length;            // 8: in sectors; 0 = the disk size of the fixed area
  uint32_t name_offset;       // 16: the file-name buffer; 0 = none
  uint32_t name_size;         // 20: its size; 0 = none
  uint64_t reserved;          // 24: carried over by ImageDescriptor_Copy
  uint32_t parameter_count;   // 32
  uint32_t parameter_offset;  // 36: 0 = none
};
static_assert(sizeof(LVDSK_IMAGE) == 40);

struct LVDSK_PARAMETER {
  uint32_t type;         // 0: 0 = slot not initialised
  uint32_t data_offset;  // 4: 0 for a scalar, else the custom data block
  union {
    uint64_t value;  // 8: a scalar's value
    struct {
      uint32_t size;  // 8: a custom parameter's data size
      uint32_t reserved;
    } custom;
  };
};
static_assert(sizeof(LVDSK_PARAMETER) == 16);

// An entry of the data (7) and control (9) link tables.
struct LVDSK_LINK {
  char address[16];  // dotted decimal, zero-padded
  uint16_t port;
  uint16_t priority;  // 0 reads as 1
};
static_assert(sizeof(LVDSK_LINK) == 20);

#pragma pack(pop)

inline constexpr char kDiskHeaderSignature[8] = {'L', 'V', 'S', '_', 'D', 'I', 'S', 'K'};
inline constexpr uint32_t kHashMd5 = 1;
inline constexpr uint32_t kImageTypeDisk = 1;
inline constexpr uint32_t kImageNameSize = 260;
inline constexpr uint32_t kDiskSectorUnit = 512;

// Parameter type codes of a mirrored device's header of version 1.3.
enum DiskParameterType : uint32_t {
  kParamPriority = 1,
  kParamSyncStatus = 2,
  kParamAutoSync = 3,
  kParamShut = 4,
  kParamDataConnections = 5,
  kParamSyncDelay = 6,
  kParamDataLinks = 7,
  kParamDataLinkCount = 8,
  kParamControlLinks = 9,
  kParamControlLinkCount = 10,
  kParamAuthenticationType = 11,
  kParamChapLogin = 12,
  kParamChapSecret = 13,
  kParamMutualLogin = 14,
  kParamMutualSecret = 15,
  kParamActivity = 16,
  kParamImageOffset = 17,
  kParamNodeType = 18,
  kParamNodeFlags = 19,
  kParamReserved20 = 20,
  kParamReserved21 = 21,
  kParamLastSyncSnapshot = 25,
  kParamSyncTrafficShare = 26,
};
inline constexpr uint32_t kLinkTableSize = 320;  // 16 entries
inline constexpr uint32_t kTextParameterSize = 260;

// Whole header.
LVDSK_HEADER* DiskHeader_Create(uint32_t nParameters, uint32_t nImgDescriptors);
LVDSK_HEADER* DiskHeader_CreateCopy(const LVDSK_HEADER* pSource, uint32_t nParameters,
                                    uint32_t nImgDescriptors);
bool DiskHeader_InitDefault(void* pvDiskHeader, uint32_t ulHashType);
int DiskHeader_Destroy(LVDSK_HEADER* pDiskHeader);
// Writes the used length rounded up to 512 bytes at offset 0 and ends the file there, after
// storing the fresh check value: 0 or the error code.
uint32_t DiskHeader_WriteFile(LVDSK_HEADER* pDiskHeader, os::File* hFile);
// A new block holding the file, checked (signature, check value, and every offset, count and
// size against the bytes read); null with the last error set. Files of 4 GiB or more are
// refused.
LVDSK_HEADER* DiskHeader_ReadFile(os::File* hFile);
// The same checks on bytes in memory.
LVDSK_HEADER* DiskHeader_ReadBytes(const void* data, size_t size);
// The 32-byte check value over the used length: 0 or 87 (a used length of 0).
uint32_t DiskHeader_ComputeHash(const LVDSK_HEADER* pDiskHeader, uint8_t (&check)[32]);
// Bytes of memory the block may use before it has to move.
size_t DiskHeader_Capacity(const LVDSK_HEADER* pDiskHeader);

// Images.
LVDSK_IMAGE* DiskHeader_ImagesBegin(LVDSK_HEADER* pDiskHeader);
LVDSK_IMAGE* DiskHeader_ImagesEnd(LVDSK_HEADER* pDiskHeader);
int32_t DiskHeader_ImageIndex(LVDSK_HEADER* pDiskHeader, const LVDSK_IMAGE* image);
LVDSK_IMAGE* DiskHeader_ImageAt(LVDSK_HEADER* pDiskHeader, uint32_t index);
uint32_t ImageDescriptor_Init(LVDSK_HEADER** ppDiskHeader, LVDSK_IMAGE* pImgDescriptor,
                              uint32_t ulImgType, uint32_t ulSectorSize,
                              uint64_t ullLengthInSectors, const char* psFileName,
                              uint32_t ulParameters);
char* ImageDescriptor_FileName(LVDSK_HEADER* pDiskHeader, LVDSK_IMAGE* image);
uint32_t ImageDescriptor_SetFileName(LVDSK_HEADER* pDiskHeader, LVDSK_IMAGE* image,
                                     const char* szFileName);
uint32_t ImageDescriptor_Copy(LVDSK_HEADER* pDDiskHeader, LVDSK_IMAGE* pDImage,
                              LVDSK_HEADER* pSDiskHeader, LVDSK_IMAGE* pSImage);

// Parameters; a null image means the header-level array.
uint32_t DiskHeader_ParametersCount(LVDSK_HEADER* pDiskHeader);
LVDSK_PARAMETER* DiskHeader_ParametersBegin(LVDSK_HEADER* pDiskHeader);
LVDSK_PARAMETER* DiskHeader_ParametersEnd(LVDSK_HEADER* pDiskHeader);
int32_t DiskHeader_ParameterIndex(LVDSK_HEADER* pDiskHeader, const LVDSK_PARAMETER* parameter);
LVDSK_PARAMETER* DiskHeader_ParameterAt(LVDSK_HEADER* pDiskHeader, uint32_t index);
LVDSK_PARAMETER* ImageDescriptor_ParametersBegin(LVDSK_HEADER* pDiskHeader, LVDSK_IMAGE* image);
LVDSK_PARAMETER* ImageDescriptor_ParametersEnd(LVDSK_HEADER* pDiskHeader, LVDSK_IMAGE* image);
int32_t ImageDescriptor_ParameterIndex(LVDSK_HEADER* pDiskHeader, LVDSK_IMAGE* image,
                                       const LVDSK_PARAMETER* parameter);
LVDSK_PARAMETER* ImageDescriptor_ParameterAt(LVDSK_HEADER* pDiskHeader, LVDSK_IMAGE* image,
                                             uint32_t index);
LVDSK_PARAMETER* DiskParameter_Find(LVDSK_PARAMETER* begin, LVDSK_PARAMETER* end, uint32_t type);
void* DiskParameter_Data(LVDSK_HEADER* pDiskHeader, LVDSK_PARAMETER* parameter);
uint32_t DiskParameter_DataSize(const LVDSK_PARAMETER* parameter);
uint32_t DiskParameter_InitScalar(LVDSK_HEADER* pDiskHeader, LVDSK_IMAGE* pImage,
                                  LVDSK_PARAMETER* pParam, uint32_t ulType,
                                  const uint64_t* pllValue);
uint32_t DiskParameter_InitCustom(LVDSK_HEADER** ppDiskHeader, LVDSK_IMAGE* pImage,
                                  LVDSK_PARAMETER* pParam, uint32_t ulType, const void* pvData,
                                  uint32_t ulDataSize, uint32_t ulMaxSize);
uint32_t DiskParameter_SetValue(LVDSK_HEADER* pDiskHeader, LVDSK_IMAGE* pImage, uint32_t ulType,
                                const void* value, uint32_t size);
uint32_t DiskParameter_Copy(LVDSK_HEADER* pDDiskHeader, LVDSK_PARAMETER* pDParam,
                            LVDSK_HEADER* pSDiskHeader, LVDSK_PARAMETER* pSParam);

// Reserves `size` bytes at the end of the used length (the block may move): their address, or
// null with the last error set.
void* ReserveMemoryBlock(LVDSK_HEADER** ppDiskHeader, uint32_t size);

}  // namespace duplane
