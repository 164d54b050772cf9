// The names of header files: the extension "lvdsk", the header path derived from another path,
// unique names "Lumivane_Device_XXXXXX", and the name of a save in progress (the path followed
// by ".tmp"). Paths are Windows paths; existence tests go through the volume table. Safe from
// any thread; a unique name is only reserved by the file the caller then creates.
#pragma once

#include <cstddef>
#include <cstdint>

namespace duplane {

inline constexpr size_t kHeaderPathCapacity = 260;
inline constexpr char kHeaderExtension[] = "lvdsk";
inline constexpr char kUniqueHeaderStem[] = "Lumivane_Device_XXXXXX";

// True when the path's extension (without the dot) is "lvdsk" in any case; false with EINVAL
// for a null path.
bool IsHeaderPath(const char* path);

// Writes into `out` (kHeaderPathCapacity characters and the terminator) the drive and folder of
// `path`, its file name without extension (or a unique "Lumivane_Device_" name when it has none)
// and ".lvdsk". 0, or -1 with errno: EINVAL for a null argument, ERANGE for a result that does
// not fit (nothing is written), the mapped error of MakeUniqueName.
int MakeHeaderPath(char (&out)[kHeaderPathCapacity + 1], const char* path);

// Replaces the first "XXXXXX" of `path` with letters and digits so that no file of that name
// exists. 0, or 87 for a null path, 123 without "XXXXXX", 183 when 50 names all existed.
uint32_t MakeUniqueName(char* path);

// The path followed by ".tmp" in a new buffer freed with free(); null with EINVAL for a null or
// empty path, ENOMEM without memory.
char* MakeTempPath(const char* path);

}  // namespace duplane
