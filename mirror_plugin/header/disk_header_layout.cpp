// Walking and filling a binary header block: images, parameter arrays and their records.
#include <algorithm>
#include <cstring>

#include "mirror_plugin/header/disk_header.h"
#include "mirror_plugin/header/disk_trace.h"
#include "mirror_plugin/runtime/pointer_text.h"
#include "mirror_plugin/runtime/trace_log.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

// Finds and fills the images, parameter slots and data blocks inside one contiguous header block.
// Places are stored as offsets from the start of the block, with 0 for none, and become pointers
// when needed. ImageDescriptor_Init gives an image its name buffer and empty slots, the
// DiskParameter_Init functions then claim slots, and values can be set or copied after that. The
// functions that take a pointer to the header pointer may move the block, which makes earlier
// pointers into it stale. Small accessors report through the thread error, larger operations
// through a DiskTrace.
constexpr uint32_t kErrorDuplicateTag = 2014;

uint8_t* Bytes(LVDSK_HEADER* header) { return reinterpret_cast<uint8_t*>(header); }

// Does no checking: the offset must be non-zero and inside the block, which callers test first.
template <typename Record>
Record* At(LVDSK_HEADER* header, uint32_t offset) {
  return reinterpret_cast<Record*>(Bytes(header) + offset);
}

// The inverse of At. The address must lie in this same block, and the distance is kept in 32 bits
// like the offset fields.
uint32_t OffsetOf(LVDSK_HEADER* header, const void* address) {
  return static_cast<uint32_t>(static_cast<const uint8_t*>(address) - Bytes(header));
}

// The index of `record` in an array of `count` records at `offset`, or -1.
template <typename Record>
int32_t IndexIn(LVDSK_HEADER* header, uint32_t offset, uint32_t count, const Record* record) {
  if (offset == 0 || count == 0 || record == nullptr) return -1;
  const auto* begin = At<Record>(header, offset);
  // The end is exclusive: with 3 records, a pointer to the place of a fourth gives -1.
  if (record < begin || record >= begin + count) return -1;
  const ptrdiff_t distance =
      reinterpret_cast<const uint8_t*>(record) - reinterpret_cast<const uint8_t*>(begin);
  // Refuses a pointer into the middle of a record, which the range test alone would let through.
  // Measuring in bytes is what makes this visible, since subtracting Record pointers assumes whole
  // records.
  if (distance % sizeof(Record) != 0) return -1;
  return static_cast<int32_t>(distance / static_cast<ptrdiff_t>(sizeof(Record)));
}

int32_t ImageIndexOf(LVDSK_HEADER* header, const LVDSK_IMAGE* image) {
  return header != nullptr ? IndexIn(header, header->image_offset, header->image_count, image) : -1;
}

// The parameter array of `image`, or the header level's for a null image.
struct ParameterArray {
  // Both stay null for an empty array, so a loop from begin to end does nothing and InArray
  // matches no record.
  LVDSK_PARAMETER* begin = nullptr;
  LVDSK_PARAMETER* end = nullptr;
};

ParameterArray ArrayOf(LVDSK_HEADER* header, LVDSK_IMAGE* image) {
  const uint32_t offset = image != nullptr ? image->parameter_offset : header->parameter_offset;
  const uint32_t count = image != nullptr ? image->parameter_count : header->parameter_count;
  // Either field at 0 means that there is no array, whatever the other one holds.
  if (offset == 0 || count == 0) return {};
  auto* begin = At<LVDSK_PARAMETER>(header, offset);
  return {begin, begin + count};
}

bool InArray(const ParameterArray& array, const LVDSK_PARAMETER* record) {
  return record != nullptr && record >= array.begin && record < array.end;
}

// Returns the first match. Type 0 marks a free slot, so searching for 0 yields the first free one.
LVDSK_PARAMETER* FindIn(const ParameterArray& array, uint32_t type) {
  for (LVDSK_PARAMETER* record = array.begin; record != array.end; ++record) {
    if (record->type == type) return record;
  }
  return nullptr;
}

// Traces and returns in one step, so that a caller can leave with a single statement. The error is
// passed in because the caller has to take it from the thread error before other calls change it.
uint32_t ReserveFailed(DiskTrace& trace, LVDSK_HEADER* block, uint32_t error) {
  trace.Fail(error,
             "%s exiting with error: ReserveMemoryBlock(" LV_POINTER
             ") failed with error code %d.\n",
             trace.function(), PointerValue(block), int(error));
  return trace.Return(error);
}

uint32_t InvalidArguments(DiskTrace& trace) {
  trace.Fail(os::kErrorInvalidParameter, "%s exiting with error: invalid argument(s) passed(%d).\n",
             trace.function(), int(os::kErrorInvalidParameter));
  return trace.Return(os::kErrorInvalidParameter);
}

// Steps 1, 2 and 4 of both parameter initialisations: 0 when `param` may take `type`.
uint32_t CheckNewParameter(DiskTrace& trace, LVDSK_HEADER* header, LVDSK_IMAGE* image,
                           LVDSK_PARAMETER* param, uint32_t type) {
  // Type 0 is refused because it marks a free slot. The image must belong to this header before
  // its parameter array is looked up. A non-zero result has already gone through trace.Return, so
  // callers pass it on as it is.
  if (header == nullptr || param == nullptr || type == 0 ||
      (image != nullptr && ImageIndexOf(header, image) < 0)) {
    return InvalidArguments(trace);
  }
  const ParameterArray array = ArrayOf(header, image);
  if (!InArray(array, param)) return InvalidArguments(trace);
  // One search tells two refusals apart. With slot types 3, 0, 0, giving type 3 to the first slot
  // reports it as already initialized, giving 3 to the second reports a duplicate, and giving 4 to
  // the second is accepted.
  LVDSK_PARAMETER* found = FindIn(array, type);
  if (found == param) {
    trace.Fail(os::kErrorAlreadyInitialized,
               "%s exiting with error: parameter " LV_POINTER " already initialized.\n",
               trace.function(), PointerValue(param));
    return trace.Return(os::kErrorAlreadyInitialized);
  }
  if (found != nullptr) {
    trace.Fail(kErrorDuplicateTag,
               "%s exiting with error: parameter of type %d had been already initialized.\n",
               trace.function(), int(type));
    return trace.Return(kErrorDuplicateTag);
  }
  return 0;
}

void LvTraceFileNameTooLong(const char* name) {
  LvTrace(kTraceErrorLevel, kTraceLvError, "ImageDescriptor_SetFileName",
          "%s exiting with error: szFileName(%s) size is greater then buffer size.\n",
          "ImageDescriptor_SetFileName", name);
}

void LvTraceImageNotInHeader(const char* function, const LVDSK_IMAGE* image,
                             const LVDSK_HEADER* header) {
  LvTrace(kTraceErrorLevel, kTraceLvError, function,
          "%s exiting with error: image(pImage:" LV_POINTER
          ") doesn't belong to this header(pDiskHeader:" LV_POINTER ").\n",
          function, PointerValue(image), PointerValue(header));
}

// Traced at detail level and not as an error, unlike the neighbouring messages: asking for a type
// that a header lacks may be a normal question.
void LvTraceParameterMissing(const char* function, uint32_t type, const LVDSK_HEADER* header) {
  LvTrace(kTraceDetailLevel, kTraceLvInfo, function,
          "%s parameter type %d was not found in header structure " LV_POINTER ".\n", function,
          int(type), PointerValue(header));
}

void LvTraceValueTooLarge(const char* function, uint32_t size) {
  LvTrace(kTraceErrorLevel, kTraceLvError, function,
          "%s exiting with error: value size(%d) is greater then parameter buffer.\n", function,
          int(size));
}

// The result of an index accessor: the index, or -1 reported as an invalid argument.
int32_t IndexResult(int32_t index, const char* function) {
  // Success clears the thread error, so an old failure is not taken for one of this call.
  if (index < 0) {
    DiskAccessorFailed(function);
  } else {
    os::SetThreadError(0);
  }
  return index;
}

}  // namespace

// Null has two meanings, told apart by the thread error: 0 for a header without images, a failure
// for a null header.
LVDSK_IMAGE* DiskHeader_ImagesBegin(LVDSK_HEADER* pDiskHeader) {
  if (pDiskHeader == nullptr) {
    DiskAccessorFailed("DiskHeader_ImagesBegin");
    return nullptr;
  }
  os::SetThreadError(0);
  if (pDiskHeader->image_count == 0 || pDiskHeader->image_offset == 0) return nullptr;
  return At<LVDSK_IMAGE>(pDiskHeader, pDiskHeader->image_offset);
}

LVDSK_IMAGE* DiskHeader_ImagesEnd(LVDSK_HEADER* pDiskHeader) {
  // Null checking and error reporting are left to DiskHeader_ImagesBegin. Without images both ends
  // are null, so a loop between them ends at once.
  LVDSK_IMAGE* begin = DiskHeader_ImagesBegin(pDiskHeader);
  return begin != nullptr ? begin + pDiskHeader->image_count : nullptr;
}

int32_t DiskHeader_ImageIndex(LVDSK_HEADER* pDiskHeader, const LVDSK_IMAGE* image) {
  return IndexResult(ImageIndexOf(pDiskHeader, image), "DiskHeader_ImageIndex");
}

LVDSK_IMAGE* DiskHeader_ImageAt(LVDSK_HEADER* pDiskHeader, uint32_t index) {
  // The index is tested against the count before any address is formed, so index 2 of 2 images is
  // refused.
  if (pDiskHeader == nullptr || index >= pDiskHeader->image_count ||
      pDiskHeader->image_offset == 0) {
    DiskAccessorFailed("DiskHeader_ImageAt");
    return nullptr;
  }
  os::SetThreadError(0);
  return At<LVDSK_IMAGE>(pDiskHeader, pDiskHeader->image_offset) + index;
}

// Fills a zeroed descriptor, then reserves its name buffer and its parameter slots. *ppDiskHeader
// may point to another block afterwards; the caller must go on with the new value and look up its
// image pointer again.
uint32_t ImageDescriptor_Init(LVDSK_HEADER** ppDiskHeader, LVDSK_IMAGE* pImgDescriptor,
                              uint32_t ulImgType, uint32_t ulSectorSize,
                              uint64_t ullLengthInSectors, const char* psFileName,
                              uint32_t ulParameters) {
  DiskTrace trace(
      "ImageDescriptor_Init",
      "%s called with parameter(s): pDiskHeader(" LV_POINTER "), pImgDescriptor(" LV_POINTER
      "), ulImgType(%d), ulSectorSize(%d), ullLengthInSectors(%d), psFileName(%s), "
      "ulParameters(%d).\n",
      "ImageDescriptor_Init", PointerValue(ppDiskHeader != nullptr ? *ppDiskHeader : nullptr),
      PointerValue(pImgDescriptor), int(ulImgType), int(ulSectorSize), int(ullLengthInSectors),
      psFileName != nullptr ? psFileName : "(null)", int(ulParameters));
  if (ppDiskHeader == nullptr || *ppDiskHeader == nullptr || pImgDescriptor == nullptr ||
      psFileName == nullptr) {
    return InvalidArguments(trace);
  }
  // The index outlives a move of the block, the pointer does not. pImgDescriptor is therefore not
  // used after the first reservation.
  const int32_t index = ImageIndexOf(*ppDiskHeader, pImgDescriptor);
  if (index < 0) {
    trace.Fail(os::kErrorInvalidParameter,
               "exiting with error: image descriprot doesn't belong to the specified disk "
               "header.\n");
    return trace.Return(os::kErrorInvalidParameter);
  }
  // All four fields must be zero: filling the descriptor again would lose the offsets of the
  // blocks it already has.
  if (pImgDescriptor->parameter_count != 0 || pImgDescriptor->parameter_offset != 0 ||
      pImgDescriptor->name_offset != 0 || pImgDescriptor->name_size != 0) {
    trace.Fail(os::kErrorAlreadyInitialized,
               "%s exiting with error: image descriptor already initialized(%d).\n",
               trace.function(), int(os::kErrorAlreadyInitialized));
    return trace.Return(os::kErrorAlreadyInitialized);
  }
  *pImgDescriptor = LVDSK_IMAGE{};
  pImgDescriptor->type = ulImgType;
  pImgDescriptor->sector_size = ulSectorSize;
  pImgDescriptor->length = ullLengthInSectors;

  auto* name = static_cast<char*>(ReserveMemoryBlock(ppDiskHeader, kImageNameSize));
  // The descriptor has no offsets yet at this point, so a later attempt on it still passes the
  // test for an initialized one.
  if (name == nullptr) return ReserveFailed(trace, *ppDiskHeader, os::ThreadError());
  std::memset(name, 0, kImageNameSize);
  // A name that is too long is cut to kImageNameSize - 1 characters without an error, and the zero
  // fill above supplies the terminator. ImageDescriptor_SetFileName refuses such a name instead.
  std::memcpy(name, psFileName, std::min<size_t>(std::strlen(psFileName), kImageNameSize - 1));
  LVDSK_IMAGE* image = DiskHeader_ImageAt(*ppDiskHeader, uint32_t(index));
  image->name_offset = OffsetOf(*ppDiskHeader, name);
  // Records the capacity of the buffer, not the length of the name, so a longer name can be stored
  // later.
  image->name_size = kImageNameSize;
  if (ulParameters != 0) {
    // Multiplied in 64 bits, so a huge count cannot wrap to a small reservation. A product above
    // UINT32_MAX skips the reservation altogether.
    const uint64_t bytes = uint64_t{ulParameters} * sizeof(LVDSK_PARAMETER);
    void* array = bytes <= UINT32_MAX ? ReserveMemoryBlock(ppDiskHeader, uint32_t(bytes)) : nullptr;
    // Looked up again because the second reservation may have moved the block too.
    image = DiskHeader_ImageAt(*ppDiskHeader, uint32_t(index));
    if (array == nullptr) {
      const uint32_t error = bytes <= UINT32_MAX ? os::ThreadError() : os::kErrorInvalidParameter;
      // Drop the file-name buffer again, leaving the padding zero.
      (*ppDiskHeader)->length = image->name_offset;
      std::memset(Bytes(*ppDiskHeader) + image->name_offset, 0, kImageNameSize);
      // With the name fields back at zero, the descriptor counts as uninitialized again; its type,
      // sector size and length keep their new values.
      image->name_offset = 0;
      image->name_size = 0;
      return ReserveFailed(trace, *ppDiskHeader, error);
    }
    // Zero makes the type of each new slot 0, which marks it as free for the DiskParameter_Init
    // functions.
    std::memset(array, 0, bytes);
    image->parameter_count = ulParameters;
    image->parameter_offset = OffsetOf(*ppDiskHeader, array);
  }
  return trace.Return(0);
}

// Null with a thread error of 0 means that the image has no name buffer yet. The pointer leads
// into the block and holds until the block moves.
char* ImageDescriptor_FileName(LVDSK_HEADER* pDiskHeader, LVDSK_IMAGE* image) {
  if (pDiskHeader == nullptr || image == nullptr) {
    DiskAccessorFailed("ImageDescriptor_FileName");
    return nullptr;
  }
  os::SetThreadError(0);
  if (image->name_offset == 0 || image->name_size == 0) return nullptr;
  return At<char>(pDiskHeader, image->name_offset);
}

// Replaces the name within the buffer reserved by ImageDescriptor_Init. The buffer does not grow,
// so the block stays where it is and a plain header pointer is enough.
uint32_t ImageDescriptor_SetFileName(LVDSK_HEADER* pDiskHeader, LVDSK_IMAGE* image,
                                     const char* szFileName) {
  if (pDiskHeader == nullptr || image == nullptr || szFileName == nullptr ||
      image->name_offset == 0 || image->name_size == 0) {
    return DiskAccessorFailed("ImageDescriptor_SetFileName");
  }
  const size_t length = std::strlen(szFileName);
  // The terminator needs room as well: a buffer of 8 bytes takes names of up to 7 characters. A
  // refused name leaves the old one unchanged.
  if (image->name_size < length + 1) {
    LvTraceFileNameTooLong(szFileName);
    return os::SetThreadError(os::kErrorInsufficientBuffer);
  }
  std::memcpy(At<char>(pDiskHeader, image->name_offset), szFileName, length + 1);
  return os::SetThreadError(0);
}

// Copies into an image that is already laid out: its name buffer must be large enough and it needs
// a slot of each type in use at the source. Nothing is reserved, so no pointer goes stale. A null
// source header means that both images are in the destination header.
uint32_t ImageDescriptor_Copy(LVDSK_HEADER* pDDiskHeader, LVDSK_IMAGE* pDImage,
                              LVDSK_HEADER* pSDiskHeader, LVDSK_IMAGE* pSImage) {
  DiskTrace trace("ImageDescriptor_Copy",
                  "%s called with parameter(s): pDDiskHeader(" LV_POINTER "), pDImage(" LV_POINTER
                  "), pSDiskHeader(" LV_POINTER "), pSImage(" LV_POINTER ").\n",
                  "ImageDescriptor_Copy", PointerValue(pDDiskHeader), PointerValue(pDImage),
                  PointerValue(pSDiskHeader), PointerValue(pSImage));
  if (pDDiskHeader == nullptr || pDImage == nullptr || pSImage == nullptr) {
    return InvalidArguments(trace);
  }
  LVDSK_HEADER* source = pSDiskHeader != nullptr ? pSDiskHeader : pDDiskHeader;
  // Tested before the first field is written, so an image with too small a name buffer is left
  // unchanged.
  if (pSImage->name_offset != 0 && pSImage->name_size != 0 &&
      (pDImage->name_offset == 0 || pDImage->name_size < pSImage->name_size)) {
    return InvalidArguments(trace);
  }
  // Offsets and counts are left out on purpose: they describe places in the destination block and
  // would be wrong if taken from the source.
  pDImage->type = pSImage->type;
  pDImage->sector_size = pSImage->sector_size;
  pDImage->length = pSImage->length;
  pDImage->reserved = pSImage->reserved;
  if (pSImage->name_offset != 0 && pSImage->name_size != 0) {
    std::memcpy(At<char>(pDDiskHeader, pDImage->name_offset),
                At<char>(source, pSImage->name_offset), pSImage->name_size);
  }
  const ParameterArray from = ArrayOf(source, pSImage);
  const ParameterArray to = ArrayOf(pDDiskHeader, pDImage);
  for (LVDSK_PARAMETER* record = from.begin; record != from.end; ++record) {
    if (record->type == 0) continue;  // a slot never initialised carries nothing
    // Slots are matched by type, not by position, so the two arrays may be ordered differently. A
    // missing type or a failed copy ends the loop, and what was copied before it stays.
    LVDSK_PARAMETER* target = FindIn(to, record->type);
    const uint32_t copied = target != nullptr
                                ? DiskParameter_Copy(pDDiskHeader, target, source, record)
                                : os::kErrorInvalidParameter;
    if (copied != 0) return trace.Return(copied);
  }
  return trace.Return(0);
}

// A null header and an empty array both give 0, but just the null header is traced as an invalid
// argument.
uint32_t DiskHeader_ParametersCount(LVDSK_HEADER* pDiskHeader) {
  DiskTrace trace("DiskHeader_ParametersCount",
                  "%s called with parameter(s): pDiskHeader(" LV_POINTER ").\n",
                  "DiskHeader_ParametersCount", PointerValue(pDiskHeader));
  if (pDiskHeader == nullptr) {
    InvalidArguments(trace);
    return 0;
  }
  trace.Return(0);
  return pDiskHeader->parameter_count;
}

// For a header without parameters this and DiskHeader_ParametersEnd both give null with a thread
// error of 0, so a loop between them does nothing.
LVDSK_PARAMETER* DiskHeader_ParametersBegin(LVDSK_HEADER* pDiskHeader) {
  if (pDiskHeader == nullptr) {
    DiskAccessorFailed("DiskHeader_ParametersBegin");
    return nullptr;
  }
  os::SetThreadError(0);
  return ArrayOf(pDiskHeader, nullptr).begin;
}

LVDSK_PARAMETER* DiskHeader_ParametersEnd(LVDSK_HEADER* pDiskHeader) {
  if (pDiskHeader == nullptr) {
    DiskAccessorFailed("DiskHeader_ParametersEnd");
    return nullptr;
  }
  os::SetThreadError(0);
  return ArrayOf(pDiskHeader, nullptr).end;
}

// The null test comes before the header's fields are read, and -1 sends a null header down the
// same error path as a foreign pointer.
int32_t DiskHeader_ParameterIndex(LVDSK_HEADER* pDiskHeader, const LVDSK_PARAMETER* parameter) {
  return IndexResult(pDiskHeader != nullptr ? IndexIn(pDiskHeader, pDiskHeader->parameter_offset,
                                                      pDiskHeader->parameter_count, parameter)
                                            : -1,
                     "DiskHeader_ParameterIndex");
}

LVDSK_PARAMETER* DiskHeader_ParameterAt(LVDSK_HEADER* pDiskHeader, uint32_t index) {
  // Testing the offset as well matters: ArrayOf yields a null begin for offset 0, and adding an
  // index to it would give a meaningless pointer.
  if (pDiskHeader == nullptr || index >= pDiskHeader->parameter_count ||
      pDiskHeader->parameter_offset == 0) {
    DiskAccessorFailed("DiskHeader_ParameterAt");
    return nullptr;
  }
  os::SetThreadError(0);
  return ArrayOf(pDiskHeader, nullptr).begin + index;
}

// The image is tested for null but not for belonging to the header. Its offset is applied to
// whichever block is passed, so the two must match.
LVDSK_PARAMETER* ImageDescriptor_ParametersBegin(LVDSK_HEADER* pDiskHeader, LVDSK_IMAGE* image) {
  if (pDiskHeader == nullptr || image == nullptr) {
    DiskAccessorFailed("ImageDescriptor_ParametersBegin");
    return nullptr;
  }
  os::SetThreadError(0);
  return ArrayOf(pDiskHeader, image).begin;
}

LVDSK_PARAMETER* ImageDescriptor_ParametersEnd(LVDSK_HEADER* pDiskHeader, LVDSK_IMAGE* image) {
  if (pDiskHeader == nullptr || image == nullptr) {
    DiskAccessorFailed("ImageDescriptor_ParametersEnd");
    return nullptr;
  }
  os::SetThreadError(0);
  return ArrayOf(pDiskHeader, image).end;
}

// Gives the position within this image's own array; a parameter of another image or of the header
// level yields -1.
int32_t ImageDescriptor_ParameterIndex(LVDSK_HEADER* pDiskHeader, LVDSK_IMAGE* image,
                                       const LVDSK_PARAMETER* parameter) {
  return IndexResult(
      pDiskHeader != nullptr && image != nullptr
          ? IndexIn(pDiskHeader, image->parameter_offset, image->parameter_count, parameter)
          : -1,
      "ImageDescriptor_ParameterIndex");
}

LVDSK_PARAMETER* ImageDescriptor_ParameterAt(LVDSK_HEADER* pDiskHeader, LVDSK_IMAGE* image,
                                             uint32_t index) {
  if (pDiskHeader == nullptr || image == nullptr || index >= image->parameter_count ||
      image->parameter_offset == 0) {
    DiskAccessorFailed("ImageDescriptor_ParameterAt");
    return nullptr;
  }
  os::SetThreadError(0);
  return ArrayOf(pDiskHeader, image).begin + index;
}

LVDSK_PARAMETER* DiskParameter_Find(LVDSK_PARAMETER* begin, LVDSK_PARAMETER* end, uint32_t type) {
  // The null bounds of an empty array are refused as an invalid argument, whereas a type missing
  // from a real range gives null with a thread error of 0.
  if (begin == nullptr || end == nullptr || end < begin) {
    DiskAccessorFailed("DiskParameter_Find");
    return nullptr;
  }
  os::SetThreadError(0);
  return FindIn({begin, end}, type);
}

// A data offset of 0 places the value inside the record, any other offset places it in a separate
// data block. Either way the pointer leads into memory that moves with the block.
void* DiskParameter_Data(LVDSK_HEADER* pDiskHeader, LVDSK_PARAMETER* parameter) {
  if (pDiskHeader == nullptr || parameter == nullptr) {
    DiskAccessorFailed("DiskParameter_Data");
    return nullptr;
  }
  os::SetThreadError(0);
  if (parameter->data_offset == 0) return &parameter->value;
  return Bytes(pDiskHeader) + parameter->data_offset;
}

// Gives the room there is, not the number of bytes last stored. A free slot has no size and is
// reported as a failure with 0.
uint32_t DiskParameter_DataSize(const LVDSK_PARAMETER* parameter) {
  if (parameter == nullptr || parameter->type == 0) {
    DiskAccessorFailed("DiskParameter_DataSize");
    return 0;
  }
  os::SetThreadError(0);
  return parameter->data_offset != 0 ? parameter->custom.size : sizeof(parameter->value);
}

// The value goes into the record itself, so nothing is reserved, the block does not move and
// pImage and pParam stay valid.
uint32_t DiskParameter_InitScalar(LVDSK_HEADER* pDiskHeader, LVDSK_IMAGE* pImage,
                                  LVDSK_PARAMETER* pParam, uint32_t ulType,
                                  const uint64_t* pllValue) {
  DiskTrace trace("DiskParameter_InitScalar",
                  "%s called with parameter(s): pDiskHeader(" LV_POINTER "), pImage(" LV_POINTER
                  "), pParam(" LV_POINTER "), ulType(%d), pllValue(" LV_POINTER ").\n",
                  "DiskParameter_InitScalar", PointerValue(pDiskHeader), PointerValue(pImage),
                  PointerValue(pParam), int(ulType), PointerValue(pllValue));
  if (pllValue == nullptr) return InvalidArguments(trace);
  if (const uint32_t refused = CheckNewParameter(trace, pDiskHeader, pImage, pParam, ulType)) {
    return refused;
  }
  pParam->type = ulType;
  // This zero is what marks the parameter as scalar for DiskParameter_Data and
  // DiskParameter_DataSize.
  pParam->data_offset = 0;
  pParam->value = *pllValue;
  return trace.Return(0);
}

// Reserves ulMaxSize bytes in the block and stores the first ulDataSize of them. *ppDiskHeader may
// change, so the caller must not go on using pImage or pParam.
uint32_t DiskParameter_InitCustom(LVDSK_HEADER** ppDiskHeader, LVDSK_IMAGE* pImage,
                                  LVDSK_PARAMETER* pParam, uint32_t ulType, const void* pvData,
                                  uint32_t ulDataSize, uint32_t ulMaxSize) {
  DiskTrace trace("DiskParameter_InitCustom",
                  "%s called with parameter(s): ppDiskHeader(" LV_POINTER "), pImage(" LV_POINTER
                  "), pParam(" LV_POINTER "), ulType(%d), pvData(" LV_POINTER
                  "), ulDataSize(%ul), ulMaxSize (%ul)\n",
                  "DiskParameter_InitCustom", PointerValue(ppDiskHeader), PointerValue(pImage),
                  PointerValue(pParam), int(ulType), PointerValue(pvData), ulDataSize, ulMaxSize);
  // An initial value is optional: pvData may be null when ulDataSize is 0. A capacity of 0 is
  // refused.
  if (ppDiskHeader == nullptr || ulMaxSize == 0 || ulDataSize > ulMaxSize ||
      (ulDataSize != 0 && pvData == nullptr)) {
    return InvalidArguments(trace);
  }
  LVDSK_HEADER* header = *ppDiskHeader;
  if (const uint32_t refused = CheckNewParameter(trace, header, pImage, pParam, ulType)) {
    return refused;
  }
  // The block may move: keep the places as offsets.
  const uint32_t param_offset = OffsetOf(header, pParam);
  void* data = ReserveMemoryBlock(ppDiskHeader, ulMaxSize);
  // The record has not been touched yet, so its slot stays free after a failed reservation.
  if (data == nullptr) return ReserveFailed(trace, *ppDiskHeader, os::ThreadError());
  std::memset(data, 0, ulMaxSize);
  if (ulDataSize != 0) std::memcpy(data, pvData, ulDataSize);
  auto* record = At<LVDSK_PARAMETER>(*ppDiskHeader, param_offset);
  record->type = ulType;
  record->data_offset = OffsetOf(*ppDiskHeader, data);
  // Holds the capacity, not the amount stored: 10 bytes with a maximum of 64 record 64, and
  // DiskParameter_SetValue later accepts up to 64.
  record->custom.size = ulMaxSize;
  record->custom.reserved = 0;
  return trace.Return(0);
}

// Overwrites the value of an existing parameter without changing its capacity, so the block does
// not move. A null image selects the header level's parameters. A type that is absent gives
// kErrorNotFound, while a value that is too large gives kErrorInvalidParameter.
uint32_t DiskParameter_SetValue(LVDSK_HEADER* pDiskHeader, LVDSK_IMAGE* pImage, uint32_t ulType,
                                const void* value, uint32_t size) {
  constexpr char kFunction[] = "DiskParameter_SetValue";
  if (pDiskHeader == nullptr || value == nullptr || size == 0 || ulType == 0) {
    return DiskAccessorFailed(kFunction);
  }
  if (pImage != nullptr && ImageIndexOf(pDiskHeader, pImage) < 0) {
    LvTraceImageNotInHeader(kFunction, pImage, pDiskHeader);
    return os::SetThreadError(os::kErrorInvalidParameter);
  }
  LVDSK_PARAMETER* record = FindIn(ArrayOf(pDiskHeader, pImage), ulType);
  if (record == nullptr) {
    LvTraceParameterMissing(kFunction, ulType, pDiskHeader);
    return os::SetThreadError(os::kErrorNotFound);
  }
  // The record was found by a non-zero type, so this call cannot fail here.
  const uint32_t capacity = DiskParameter_DataSize(record);
  if (capacity < size) {
    LvTraceValueTooLarge(kFunction, size);
    return os::SetThreadError(os::kErrorInvalidParameter);
  }
  auto* data = static_cast<uint8_t*>(DiskParameter_Data(pDiskHeader, record));
  // Clearing the full capacity first leaves no tail of a longer old value: 10 bytes stored in a
  // capacity of 64 are followed by 54 zeros.
  std::memset(data, 0, capacity);
  std::memcpy(data, value, size);
  return os::SetThreadError(0);
}

// Copies between two parameters of the same type. One may keep its data in the record and the
// other in a data block, since just the sizes are compared. A null source header means that both
// are in the destination header.
uint32_t DiskParameter_Copy(LVDSK_HEADER* pDDiskHeader, LVDSK_PARAMETER* pDParam,
                            LVDSK_HEADER* pSDiskHeader, LVDSK_PARAMETER* pSParam) {
  DiskTrace trace("DiskParameter_Copy",
                  "%s called with parameter(s): pDDiskHeader(" LV_POINTER "), pDParam(" LV_POINTER
                  "), pSDiskHeader(" LV_POINTER "), pSParam(" LV_POINTER ").\n",
                  "DiskParameter_Copy", PointerValue(pDDiskHeader), PointerValue(pDParam),
                  PointerValue(pSDiskHeader), PointerValue(pSParam));
  // The null tests stand first because the later conditions read through the pointers. Comparing
  // the types after ruling out 0 for the destination rules it out for the source too.
  if (pDDiskHeader == nullptr || pDParam == nullptr || pSParam == nullptr || pDParam->type == 0 ||
      pDParam->type != pSParam->type ||
      DiskParameter_DataSize(pSParam) > DiskParameter_DataSize(pDParam)) {
    return InvalidArguments(trace);
  }
  LVDSK_HEADER* source = pSDiskHeader != nullptr ? pSDiskHeader : pDDiskHeader;
  // memmove allows the two places to overlap, as they do when a parameter is copied onto itself.
  // The source's size is copied; in a larger destination the bytes behind it keep their contents,
  // unlike in DiskParameter_SetValue.
  std::memmove(DiskParameter_Data(pDDiskHeader, pDParam), DiskParameter_Data(source, pSParam),
               DiskParameter_DataSize(pSParam));
  return trace.Return(0);
}

}  // namespace duplane
