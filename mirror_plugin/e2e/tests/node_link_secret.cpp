#include "mirror_plugin/e2e/tests/node_link_secret.h"

#include <filesystem>
#include <mutex>

#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/link_secret_values.h"
#include "platform/os/secret_box.h"
#include "platform/os/windows_path.h"

namespace duplane::e2e {
namespace {

// Opens node `n`'s header as the node names it, by a drive of the test process's own that
// stands for the node's image folder while the header is read (a header is read whole at once).
bool OpenNodeHeader(test_support::MirrorNodes& mirror, size_t n, HeaderDocument* header) {
  static std::mutex drive_lock;
  constexpr char kDrive = 'N';
  std::lock_guard hold(drive_lock);
  const std::filesystem::path image(mirror.ImagePath(n));
  if (os::VolumeTable::Map(kDrive, image.parent_path().string()) != os::kErrorSuccess) return false;
  const std::string path = std::string(1, kDrive) + ":\\" + image.filename().string();
  const bool opened = header->Open(path.c_str(), true) == 0;
  os::VolumeTable::Unmap(kDrive);
  return opened;
}

}  // namespace

std::string NodeLinkSecret(test_support::MirrorNodes& mirror, size_t n) {
  HeaderDocument header;
  if (!OpenNodeHeader(mirror, n, &header)) return {};
  const std::string sealed = SealedLinkSecret(header);
  os::SecretBox box;
  const std::string key = mirror.nodes().node(n).data_folder + "/config/duplane-header.key";
  if (sealed.empty() || os::SecretBox::Open(key, &box) != os::kErrorSuccess) return {};
  return box.Unseal(sealed).value_or(std::string());
}

bool NodeKnowsPartnerHoldsLinkSecret(test_support::MirrorNodes& mirror, size_t n, const std::string& partner) {
  HeaderDocument header;
  return OpenNodeHeader(mirror, n, &header) && PartnerHoldsLinkSecret(header, partner);
}

}  // namespace duplane::e2e
