// The creation of a mirrored device's header and the addition of partners to it. A new header
// is made from the pairs of a creation request (HAUtility::create_header) or, for an image that
// still carries the older header area at its start, from that area (create_header_from_image);
// HAUtility::add_partner adds one partner to the open header of a running device. Results are
// Windows error codes: 87 missing storage parameters, 13 an invalid description, sessions count,
// header file or snapshots path, 1359 snapshots volume unreadable, 6628 less than 256 MiB free
// there, 1168 an image without header area, 14 out of memory, 1627 a failed header operation.
// A failed creation leaves no header file behind. Safe from any thread; add_partner holds the
// document's lock for its whole run. Credentials are never logged.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace os {
class File;
}
namespace ssc {
struct NameValuePair;
}

namespace duplane {

class HeaderDocument;
struct Lv_Partner_Info;

class HAUtility {
 public:
  // A new header at `header_path` (the ".lvdsk" file, or an image whose header path is derived
  // from it, whose header area is then made to describe "Offset" bytes) from the creation pairs
  // and the partner descriptions they carry.
  static uint32_t create_header(const char* header_path, const ssc::NameValuePair* pairs,
                                uint32_t count);
  // Adds the partner that `description` describes to the device's open header and saves it.
  static uint32_t add_partner(HeaderDocument& document, const char* header_path,
                              const Lv_Partner_Info& description);
};

// The header beside the open `image` at `image_path` (its ".lvdsk" file), made from the header
// area at the image's start; `serial` (may be null) becomes the SCSI serial number. 0 also when
// that header exists already (nothing is then done).
uint32_t create_header_from_image(os::File* image, const char* image_path, const char* serial);

// The extension of the files that hold snapshot journals.
inline constexpr char kJournalFileExtension[] = ".lvcbt";

// Where snapshot journals may be kept: the plug-in's storage root that holds a path.
struct SnapshotsRoot {
  bool can_create_folders = false;
  bool allows_journal_files = false;  // the root serves kJournalFileExtension
  std::string resolved_path;          // the Windows path the journal path resolves to
};
// Finds the root of a journal storage path; false when the path lies in no root.
using SnapshotsRootResolver = std::function<bool(const char* path, SnapshotsRoot* root)>;
// Sets the resolver that the snapshots storage checks use; without one no path is accepted.
void SetSnapshotsRootResolver(SnapshotsRootResolver resolver);

}  // namespace duplane
