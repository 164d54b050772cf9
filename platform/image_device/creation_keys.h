// The creation pairs of an image device (SscPort_Create), read into one record.
//
//   "file"       the image's Windows path (required); it must lie in a mapped volume
//   "header"     bytes of inner header before the first block (decimal; default 0); without
//                "file", the Windows path of a plain image header, which names the file (and
//                whether commands run asynchronously)
//   "buffering"  "yes": the device opens with its write cache on (WCE 1): writes may stay in
//                the system's cache until SYNCHRONIZE CACHE (or a write with FUA); otherwise
//                it opens with WCE 0, every write on the disk when it completes. Either way an
//                initiator's MODE SELECT of the Caching page switches it, until the device
//                is opened again
//   "asyncmode"  "yes": commands run on the module's worker threads; otherwise on the caller's
//   "readonly"   "yes": the device refuses writes
//   "snapshots"  "no": the device keeps no snapshots of its own and says so to its users (a
//                storage without snapshots, as a mirror's change tracking needs it for its
//                journals); otherwise a writable image keeps them
// Other pairs ("InternalSession", "clustered", the cache keys) are kept in the device's pairs
// and change nothing here. Values are compared without regard to case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/storage_service/plugin_api/name_value.h"

namespace image_device {

struct CreationKeys {
  std::string file;
  uint64_t header_bytes = 0;
  bool buffering = false;
  bool async = false;
  bool read_only = false;
  bool snapshots = true;
};

// The keys, or nullopt with `error` naming the pair and value that are wrong.
std::optional<CreationKeys> ReadCreationKeys(const ssc::NameValuePair* pairs, uint32_t count,
                                             std::string* error);

}  // namespace image_device
