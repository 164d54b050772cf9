// Reading and writing binary header files: the check value, the one write of whole 512-byte
// units, and the reader that trusts nothing it read before it has checked it.
#include <cstring>

#include "mirror_plugin/header/disk_header.h"
#include "mirror_plugin/header/disk_header_memory.h"
#include "mirror_plugin/header/disk_trace.h"
#include "mirror_plugin/header/header_limits.h"
#include "mirror_plugin/runtime/md5.h"
#include "mirror_plugin/runtime/pointer_text.h"
#include "platform/os/error.h"
#include "platform/os/file.h"

namespace duplane {
namespace {

// Turns a header block in memory into file contents and back, with an MD5-based check value
// covering the used bytes. Writing stores a fresh check value in the block, writes the block
// rounded up to whole units and ends the file there. Reading, from a file or from memory, tests
// the fixed area, sizes and allocates a block from it, fills the block and hands it to
// CheckedBlock, which compares the hash before it follows an offset. CheckedBlock frees a refused
// block and passes its code back in the thread error, so the readers fetch the code from there.
constexpr size_t kCheckedPrefix = 16;
// Hashing takes bytes 0 to 15 and resumes at byte 48. The 32 bytes skipped are as wide as the
// check value, which cannot be part of its own input.
constexpr size_t kHashedFrom = 48;

// A null, closed or unreadable handle and a directory all give the same answer, false, which the
// callers report as an invalid argument.
bool IsDiskFile(os::File* file) {
  if (file == nullptr || !file->IsOpen()) return false;
  os::FileInfo info;
  return file->Info(&info) == os::kErrorSuccess && !info.directory;
}

// Whether [offset, offset + bytes) lies in the used part behind the fixed area.
bool Within(const LVDSK_HEADER& header, uint64_t offset, uint64_t bytes) {
  // The sum is formed in 64 bits, so a 32-bit offset near its maximum plus a large size cannot
  // wrap round and pass. An offset of 0 fails the first test, which is how a non-empty array
  // without a place is caught.
  return offset >= kDiskHeaderFixedSize && offset + bytes <= header.length;
}

bool ParametersFit(const LVDSK_HEADER& header, uint32_t offset, uint32_t count) {
  // The offset of an empty array is not looked at, so it may hold anything.
  if (count == 0) return true;
  if (!Within(header, offset, uint64_t{count} * sizeof(LVDSK_PARAMETER))) return false;
  const auto* records =
      reinterpret_cast<const LVDSK_PARAMETER*>(reinterpret_cast<const uint8_t*>(&header) + offset);
  for (uint32_t i = 0; i < count; ++i) {
    const LVDSK_PARAMETER& record = records[i];
    // A slot of type 0 is unused, and a data offset of 0 means that the value sits in the record
    // itself; neither refers to a block elsewhere. custom.size describes a data block just when
    // data_offset is set, hence the order of the tests.
    if (record.type != 0 && record.data_offset != 0 &&
        !Within(header, record.data_offset, record.custom.size)) {
      return false;
    }
  }
  return true;
}

// Every array, buffer and data block the header points to lies inside its used length, which
// lies inside the bytes read.
const char* LayoutFault(const LVDSK_HEADER& header, size_t size) {
  // Has to come first: the later tests measure against header.length, so they keep reads inside
  // the block just because that length is itself no larger than `size`.
  if (header.length < kDiskHeaderFixedSize || header.length > size) return "used length";
  if (header.image_count != 0 &&
      !Within(header, header.image_offset, uint64_t{header.image_count} * sizeof(LVDSK_IMAGE))) {
    return "image descriptor array";
  }
  if (!ParametersFit(header, header.parameter_offset, header.parameter_count)) {
    return "header parameter array";
  }
  const auto* images = reinterpret_cast<const LVDSK_IMAGE*>(
      reinterpret_cast<const uint8_t*>(&header) + header.image_offset);
  // The descriptors are read after their array has been found to fit. With an image_count of 0 the
  // array offset was not tested, but then the loop does not run and `images` is not dereferenced.
  for (uint32_t i = 0; i < header.image_count; ++i) {
    const LVDSK_IMAGE& image = images[i];
    if (image.name_offset != 0 && !Within(header, image.name_offset, image.name_size)) {
      return "image file name";
    }
    if (image.parameter_offset == 0 && image.parameter_count != 0) return "image parameter array";
    if (image.parameter_offset != 0 &&
        !ParametersFit(header, image.parameter_offset, image.parameter_count)) {
      return "image parameter array";
    }
  }
  return nullptr;
}

// The checks of the fixed area of a header of `size` bytes, made before the rest is read: the
// signature, and a used length that fits both the bytes and the limit of a header. 0 or the
// failure's code (traced).
uint32_t FixedAreaFault(DiskTrace& trace, const LVDSK_HEADER& header, uint64_t size) {
  if (std::memcmp(header.signature, kDiskHeaderSignature, sizeof kDiskHeaderSignature) != 0) {
    return trace.Fail(os::kErrorInvalidData,
                      "%s exiting with error: the disk header has invalid "
                      "signature.\n",
                      trace.function());
  }
  // The readers size their allocation from this length, so the limit also bounds how much memory a
  // header can ask for.
  if (header.length < kDiskHeaderFixedSize || header.length > size ||
      header.length > kHeaderFileSizeLimit) {
    return trace.Fail(os::kErrorInvalidData,
                      "%s exiting with error: used length %u of the disk header does not fit its "
                      "%llu bytes (at most %llu).\n",
                      trace.function(), header.length, static_cast<unsigned long long>(size),
                      static_cast<unsigned long long>(kHeaderFileSizeLimit));
  }
  return 0;
}

// The bytes a header with this fixed area was written as: its used length in whole units, as
// far as the `size` bytes there are reach.
size_t WrittenBytes(const LVDSK_HEADER& header, uint64_t size) {
  // A used length of 1300 rounds up to 3 units, 1536 bytes. With 4096 bytes present the result is
  // 1536 and the tail is ignored; with 1400 present it is 1400. Once FixedAreaFault has passed,
  // the result is at least header.length in both cases.
  const uint64_t units =
      (uint64_t{header.length} + kDiskSectorUnit - 1) / kDiskSectorUnit * kDiskSectorUnit;
  return static_cast<size_t>(units < size ? units : size);
}

// The checks of a block holding `size` bytes read; the block is released on failure.
LVDSK_HEADER* CheckedBlock(DiskTrace& trace, LVDSK_HEADER* header, size_t size) {
  // The fixed area is tested again on the block itself. For a file the block comes from a second
  // read, whose contents may differ from those of the first. ComputeHash reads header->length
  // bytes, so that length must be known to fit before it is called.
  uint32_t code = FixedAreaFault(trace, *header, size);
  if (code == 0) {
    uint8_t check[32];
    const uint32_t hashed = DiskHeader_ComputeHash(header, check);
    if (hashed != 0) {
      code = trace.Fail(hashed, "%s exiting with error: ComputeHash failed with error code %d.\n",
                        trace.function(), int(hashed));
    } else if (std::memcmp(check, header->check, sizeof check) != 0) {
      code = trace.Fail(os::kErrorInvalidData,
                        "%s exiting with error: header validation failed(invalid hash value).\n",
                        trace.function());
    } else if (const char* fault = LayoutFault(*header, size)) {
      // A matching hash shows that the bytes agree with their check value, not that the offsets
      // among them are in range, so the layout has a test of its own.
      code = trace.Fail(os::kErrorInvalidData,
                        "%s exiting with error: the %s of the disk header lies outside its used "
                        "length (%u).\n",
                        trace.function(), fault, header->length);
    }
  }
  if (code == 0) return header;
  // The code is stored after the block is released, so that nothing done during the release can
  // replace it before the caller reads it.
  DiskHeader_Destroy(header);
  os::SetThreadError(code);
  return nullptr;
}

}  // namespace

// Hashes header->length bytes apart from the gap, so the caller must make sure that the block
// holds that many. `check` is a reference to an array, which lets sizeof yield 32 instead of the
// size of a pointer. Null or a used length of 0 is refused and leaves `check` untouched.
uint32_t DiskHeader_ComputeHash(const LVDSK_HEADER* pDiskHeader, uint8_t (&check)[32]) {
  if (pDiskHeader == nullptr || pDiskHeader->length == 0) return os::kErrorInvalidParameter;
  const auto* bytes = reinterpret_cast<const uint8_t*>(pDiskHeader);
  Md5Context context;
  Md5Init(&context);
  Md5Update(&context, bytes, kCheckedPrefix);
  if (pDiskHeader->length > kHashedFrom) {
    Md5Update(&context, bytes + kHashedFrom, pDiskHeader->length - kHashedFrom);
  }
  // An MD5 digest has 16 bytes and fills the first half of `check`; the second half stays zero.
  // The reader compares all 32 bytes, so a stored value with anything else in its second half is
  // refused.
  std::memset(check, 0, sizeof check);
  uint8_t digest[kMd5DigestSize];
  Md5Final(digest, &context);
  std::memcpy(check, digest, sizeof digest);
  return 0;
}

// Changes the caller's block as well as the file: the new check value is in the block before the
// write starts and stays there if the write fails.
uint32_t DiskHeader_WriteFile(LVDSK_HEADER* pDiskHeader, os::File* hFile) {
  DiskTrace trace("DiskHeader_WriteFile",
                  "%s called with parameter(s): pDiskHeader(" LV_POINTER "), hFile(" LV_POINTER
                  ").\n",
                  "DiskHeader_WriteFile", PointerValue(pDiskHeader), PointerValue(hFile));
  if (pDiskHeader == nullptr || !IsDiskFile(hFile)) {
    trace.Fail(os::kErrorInvalidParameter,
               "%s exiting with error: invalid argument(s) passed(%d).\n", trace.function(),
               int(os::kErrorInvalidParameter));
    return trace.Return(os::kErrorInvalidParameter);
  }
  uint8_t check[32];
  const uint32_t hashed = DiskHeader_ComputeHash(pDiskHeader, check);
  if (hashed != 0) {
    trace.Fail(hashed, "%s exiting with error: ComputeHash(" LV_POINTER ", %d) failed(%d).\n",
               trace.function(), PointerValue(pDiskHeader), int(pDiskHeader->hash_type),
               int(hashed));
    return trace.Return(hashed);
  }
  std::memcpy(pDiskHeader->check, check, sizeof check);
  // The write covers the rounded size, so the block must extend beyond its used length to the next
  // unit boundary: a length of 1300 has 1536 bytes read from memory.
  const uint64_t bytes =
      (uint64_t{pDiskHeader->length} + kDiskSectorUnit - 1) / kDiskSectorUnit * kDiskSectorUnit;
  os::ErrorCode error = hFile->WriteAt(0, pDiskHeader, bytes);
  if (error != os::kErrorSuccess) {
    trace.Fail(error,
               "%s exiting with error: WriteFile(" LV_POINTER ", " LV_POINTER ") failed(%d).\n",
               trace.function(), PointerValue(hFile), PointerValue(pDiskHeader), int(error));
    return trace.Return(error);
  }
  // Cuts off what a longer earlier header left behind. The new contents are already in place when
  // this step fails.
  error = hFile->SetEnd(bytes);
  if (error != os::kErrorSuccess) {
    trace.Fail(error, "%s exiting with error: SetEndOfFile(" LV_POINTER ") failed(%d).\n",
               trace.function(), PointerValue(hFile), int(error));
    return trace.Return(error);
  }
  return trace.Return(0);
}

// The block returned belongs to the caller. Null comes with the error code given to the trace.
LVDSK_HEADER* DiskHeader_ReadFile(os::File* hFile) {
  DiskTrace trace("DiskHeader_ReadFile", "%s called with parameter(s): hFile(" LV_POINTER ").\n",
                  "DiskHeader_ReadFile", PointerValue(hFile));
  if (!IsDiskFile(hFile)) {
    trace.Fail(os::kErrorInvalidParameter,
               "%s exiting with error: invalid argument(s) passed(%d).\n", trace.function(),
               int(os::kErrorInvalidParameter));
    return trace.ReturnPointer<LVDSK_HEADER>(nullptr, os::kErrorInvalidParameter);
  }
  uint64_t size = 0;
  os::ErrorCode error = hFile->Size(&size);
  if (error != os::kErrorSuccess) {
    trace.Fail(error, "%s exiting with error: GetFileSizeEx(" LV_POINTER ") failed(%d).\n",
               trace.function(), PointerValue(hFile), int(error));
    return trace.ReturnPointer<LVDSK_HEADER>(nullptr, error);
  }
  if (size < kDiskHeaderFixedSize) {
    trace.Fail(os::kErrorInvalidData,
               "%s exiting with error(%d): header file(" LV_POINTER
               ") size smaller then "
               "LVDSK_HEADER structure.It could not be a valid header file.\n",
               trace.function(), int(os::kErrorInvalidData), PointerValue(hFile));
    return trace.ReturnPointer<LVDSK_HEADER>(nullptr, os::kErrorInvalidData);
  }
  // The fixed area alone first: a file that is no header is not read any further.
  LVDSK_HEADER fixed;
  size_t done = 0;
  error = hFile->ReadAt(0, &fixed, kDiskHeaderFixedSize, &done);
  // A read may succeed with fewer bytes than asked for, for instance when the file shrank after
  // its size was taken; that counts as a failure here.
  if (error == os::kErrorSuccess && done != kDiskHeaderFixedSize) error = os::kErrorHandleEof;
  if (error != os::kErrorSuccess) {
    trace.Fail(error,
               "%s exiting with error: ReadFile(" LV_POINTER ", " LV_POINTER ") failed(%d).\n",
               trace.function(), PointerValue(hFile), PointerValue(&fixed), int(error));
    return trace.ReturnPointer<LVDSK_HEADER>(nullptr, error);
  }
  if (const uint32_t fault = FixedAreaFault(trace, fixed, size)) {
    return trace.ReturnPointer<LVDSK_HEADER>(nullptr, fault);
  }
  const size_t bytes = WrittenBytes(fixed, size);
  LVDSK_HEADER* header = AllocateDiskHeaderBlock(bytes);
  if (header == nullptr) {
    // Taken before tracing, which could itself change the thread error.
    error = os::ThreadError();
    trace.Fail(error,
               "%s exiting with error: memory allocation failure: can not allocate new "
               "LVDSK_HEADER structure(%d).\n",
               trace.function(), int(error));
    return trace.ReturnPointer<LVDSK_HEADER>(nullptr, error);
  }
  error = hFile->ReadAt(0, header, bytes, &done);
  if (error == os::kErrorSuccess && done != bytes) error = os::kErrorHandleEof;
  if (error != os::kErrorSuccess) {
    trace.Fail(error,
               "%s exiting with error: ReadFile(" LV_POINTER ", " LV_POINTER ") failed(%d).\n",
               trace.function(), PointerValue(hFile), PointerValue(header), int(error));
    DiskHeader_Destroy(header);
    return trace.ReturnPointer<LVDSK_HEADER>(nullptr, error);
  }
  // From here CheckedBlock owns the block: it returns the same pointer or frees it and returns
  // null, so the old pointer must not be used again.
  header = CheckedBlock(trace, header, done);
  return trace.ReturnPointer(header, header != nullptr ? 0 : os::ThreadError());
}

// Follows the same steps as the file reader on bytes already in memory. The input is copied, so
// the result does not depend on `data` afterwards, and `size` may exceed what the header uses.
LVDSK_HEADER* DiskHeader_ReadBytes(const void* data, size_t size) {
  DiskTrace trace("DiskHeader_ReadBytes");
  if (data == nullptr || size < kDiskHeaderFixedSize) {
    trace.Fail(os::kErrorInvalidData,
               "%s exiting with error(%d): %zu bytes cannot be a valid header.\n", trace.function(),
               int(os::kErrorInvalidData), size);
    return trace.ReturnPointer<LVDSK_HEADER>(nullptr, os::kErrorInvalidData);
  }
  LVDSK_HEADER fixed;
  std::memcpy(&fixed, data, kDiskHeaderFixedSize);
  if (const uint32_t fault = FixedAreaFault(trace, fixed, size)) {
    return trace.ReturnPointer<LVDSK_HEADER>(nullptr, fault);
  }
  // At most `size`, so the copy below does not read past the input.
  const size_t bytes = WrittenBytes(fixed, size);
  LVDSK_HEADER* header = AllocateDiskHeaderBlock(bytes);
  if (header == nullptr) return trace.ReturnPointer(header, os::ThreadError());
  std::memcpy(header, data, bytes);
  header = CheckedBlock(trace, header, bytes);
  return trace.ReturnPointer(header, header != nullptr ? 0 : os::ThreadError());
}

}  // namespace duplane
