/*
 * Reads and plants the secrets in a node's header from inside the test process. Header documents
 * are opened through OpenNodeHeader, which maps a drive only while the file is read and its
 * callback runs, and sealed values pass through the node's own key from OpenNodeKey.
 * NodePartnerChapSecret alone skips the document and scans the file's text. A failure at any step
 * comes back as an empty string or false, just like a secret that is absent.
 */
#include "mirror_plugin/e2e/tests/node_link_secret.h"

#include <strings.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <mutex>

#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/header_node_ref.h"
#include "mirror_plugin/header/link_secret_values.h"
#include "platform/os/secret_box.h"
#include "platform/os/windows_path.h"

namespace duplane::e2e {
namespace {

// Opens node `n`'s header as the node names it, by a drive of the test process's own that
// stands for the node's image folder while the header is read (a header is read whole at once).
// `use` runs while the header is open (a change saved while it runs).
bool OpenNodeHeader(test_support::MirrorNodes& mirror, size_t n, HeaderDocument* header,
                    bool read_only = true, const std::function<bool()>& use = [] { return true; }) {
  // The drive letter belongs to the whole process, so two threads must not map it to different
  // folders at once. The mutex is not recursive: `use` must not call OpenNodeHeader again.
  static std::mutex drive_lock;
  constexpr char kDrive = 'N';
  std::lock_guard hold(drive_lock);
  const std::filesystem::path image(mirror.ImagePath(n));
  if (os::VolumeTable::Map(kDrive, image.parent_path().string()) != os::kErrorSuccess) return false;
  const std::string path = std::string(1, kDrive) + ":\\" + image.filename().string();
  // `use` runs only after a successful open and before the drive is unmapped, so a Save inside it
  // still finds its path.
  const bool opened = header->Open(path.c_str(), read_only) == 0 && use();
  os::VolumeTable::Unmap(kDrive);
  return opened;
}

bool OpenNodeKey(test_support::MirrorNodes& mirror, size_t n, os::SecretBox* box) {
  const std::string key = mirror.nodes().node(n).data_folder + "/config/duplane-header.key";
  return os::SecretBox::Open(key, box) == os::kErrorSuccess;
}

}  // namespace

std::string NodeLinkSecret(test_support::MirrorNodes& mirror, size_t n, size_t k) {
  HeaderDocument header;
  if (!OpenNodeHeader(mirror, n, &header)) return {};
  const std::string sealed = SealedLinkSecret(header, test_support::MirrorNodes::TargetOf(k));
  os::SecretBox box;
  if (sealed.empty() || !OpenNodeKey(mirror, n, &box)) return {};
  // A value the node's key cannot unseal reads as no secret.
  return box.Unseal(sealed).value_or(std::string());
}

bool WriteAsAnOlderMirrorsSecret(test_support::MirrorNodes& mirror, size_t n, const std::string& secret) {
  os::SecretBox box;
  if (!OpenNodeKey(mirror, n, &box)) return false;
  const std::string sealed = box.Seal(secret);
  HeaderDocument header;
  // Nothing is opened for writing unless the sealing succeeded, so a failed seal leaves the header
  // as it was.
  return !sealed.empty() && OpenNodeHeader(mirror, n, &header, false, [&] {
    HeaderNodeList nodes;
    header.ListNodes(nodes, true);
    for (HeaderNodeRef& node : nodes) {
      if (strcasecmp(node.GetText().c_str(), kLocalNodeName) == 0) {
        HeaderNodeRef stored = node.GetOrAddChild("link_secret");
        stored.SetDeferred(true);
        stored.SetValueText(sealed.c_str());
      } else {
        node.RemoveChild("pair_link_secret");
        HeaderNodeRef held = node.GetOrAddChild("holds_link_secret");
        held.SetDeferred(true);
        held.SetFlag(true);
      }
    }
    // The edits above are only in the document until this call, which has to happen while the
    // drive is mapped.
    return header.Save() == 0;
  });
}

std::string NodePartnerChapSecret(test_support::MirrorNodes& mirror, size_t n, const std::string& partner) {
  // The storage element named after the partner's target holds its authentication; the secret
  // stands sealed in its CHAP element's "passwd".
  const std::string header = std::filesystem::path(mirror.ImagePath(n)).replace_extension(".lvdsk").string();
  // A file that cannot be opened leaves the text empty, and the search below then finds nothing.
  std::ifstream in(header, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t storage = text.find("name=\"" + partner + "\"");
  if (storage == std::string::npos) return {};
  const size_t end = text.find("</storage>", storage);
  const std::string key = "passwd=\"";
  const size_t at = text.find(key, storage);
  // The search for the password runs to the end of the file, so a hit past this element's closing
  // tag belongs to another storage and is refused.
  if (at == std::string::npos || at > end) return {};
  const size_t from = at + key.size();
  os::SecretBox box;
  if (!OpenNodeKey(mirror, n, &box)) return {};
  return box.Unseal(text.substr(from, text.find('"', from) - from)).value_or(std::string());
}

bool NodeKnowsPartnerHoldsLinkSecret(test_support::MirrorNodes& mirror, size_t n, const std::string& partner) {
  HeaderDocument header;
  return OpenNodeHeader(mirror, n, &header) && PartnerHoldsLinkSecret(header, partner);
}

}  // namespace duplane::e2e
