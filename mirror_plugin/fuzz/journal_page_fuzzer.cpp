// Feeds arbitrary bytes to the checks that accept a journal page from disk or from a partner: the
// page check, then the check of its record descriptors against the page.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mirror_plugin/tracker/journal_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reader's buffer holds exactly the bytes read, so any overrun is seen.
  const std::vector<uint8_t> image(data, data + size);
  if (duplane::journal::CheckJournalPage(image.data(), image.size())) {
    duplane::journal::CheckJournalRecords(image.data(), static_cast<uint32_t>(image.size()), 512);
  }
  uint32_t length = static_cast<uint32_t>(image.size());
  const uint8_t owner[4] = {1, 2, 3, 4};
  duplane::journal::CheckJournalHeader(image.data(), &length, owner, sizeof owner);
  return 0;
}
