#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace storage_service::control {

class XmlTreeElement;

// The network-boot settings the console keeps on the service: one XML document, a root
// `configuration` with the global boot path, its `subnet` children (each known by its `gateway`)
// and their `pool` (address range) and `host` (reservation) children. Addresses and masks are
// unsigned 32-bit decimal numbers, the first octet in the most significant byte. The service
// keeps the document only: it serves no DHCP or TFTP.
//
// The document lives in DIR/config/dhcp_configuration.xml (an empty `configuration` until the
// first change) and is replaced atomically on every change, so a crash leaves the old or the new
// one. A change that is refused or cannot be saved leaves memory and file as they were and
// returns its reason; so is one that would make the document longer than the console reads in
// one reply. Safe from any thread.
class DhcpConfiguration {
 public:
  using Attributes = std::vector<std::pair<std::string, std::string>>;

  explicit DhcpConfiguration(std::string dataFolder);
  DhcpConfiguration(const DhcpConfiguration&) = delete;
  DhcpConfiguration& operator=(const DhcpConfiguration&) = delete;

  // The `configuration` element's XML text, or nullopt with `error` naming the file that cannot
  // be read.
  std::optional<std::string> DocumentXml(std::string* error);

  // Each change answers nullopt when it was made and saved, else why not. `attributes` become the
  // element's attributes in their order (an edit replaces all of them; its children stay).
  std::optional<std::string> SetGlobal(const Attributes& attributes);
  std::optional<std::string> AddSubnet(const Attributes& attributes);
  std::optional<std::string> EditSubnet(std::string_view key, const Attributes& attributes);
  std::optional<std::string> RemoveSubnet(std::string_view key);
  // A new `pool` or `host` (`element`) in the subnet of `gateway`.
  std::optional<std::string> AddToSubnet(std::string_view gateway, std::string_view element,
                                         const Attributes& attributes);
  // The first range with the `name`, `lower` and `upper` of `attributes` (a range without a name
  // matches a command without one) in the subnet of `gateway`, or of any subnet when `gateway`
  // names none.
  std::optional<std::string> RemovePool(std::string_view gateway, const Attributes& attributes);
  // The reservation of the `ipaddr` of `attributes` in the subnet of `gateway`.
  std::optional<std::string> EditHost(std::string_view gateway, const Attributes& attributes);
  std::optional<std::string> RemoveHost(std::string_view gateway, const Attributes& attributes);

 private:
  // Runs `edit` on the root of a fresh copy of the document and saves the result; on a refusal
  // (its answer, or a failed save) the document stays as it was.
  std::optional<std::string> Modify(const std::function<std::optional<std::string>(XmlTreeElement& root)>& edit);
  // Reads the file on first use; why not, when it cannot be read. Called under lock_.
  std::optional<std::string> Loaded();

  std::string path_;
  std::mutex lock_;
  std::optional<std::string> text_;  // the document as saved; read on first use; guarded by lock_
};

}  // namespace storage_service::control
