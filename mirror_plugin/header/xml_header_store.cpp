// The header store over an XML document: the root `header` with its `device` (attributes and
// device storages) and `system` (resources: system storages and network interfaces), and the
// `node` elements under the root.
#include <libxml/tree.h>

#include <cstdio>

#include "mirror_plugin/header/header_store.h"
#include "mirror_plugin/header/value_encoding.h"
#include "mirror_plugin/header/xml_elements.h"
#include "mirror_plugin/header/xml_nodes.h"
#include "mirror_plugin/runtime/errno_values.h"

namespace duplane {
namespace {

constexpr char kDeviceStorages[] = "//header/device/storages/storage";
constexpr char kSystemStorages[] = "//header/system/resources/storages/storage";

// The element objects of the nodes a query finds; -1 with the list emptied on a failure.
template <typename Make>
int ListFound(HeaderElementList& list, const XmlNodeVector& found, Make make) {
  list.Clear();
  for (XmlNode* node : found) {
    if (!list.Append(make(node))) {
      list.Clear();
      errno = errno_value::kNoMemory;
      return -1;
    }
  }
  return 0;
}

class XmlHeaderStore final : public HeaderStore {
 public:
  int Open(const char* path, bool read_only) override {
    Remember(path, read_only);
    errno = 0;
    doc_ = LoadXmlDocument(path);
    if (!doc_) {
      if (errno == 0) errno = errno_value::kIllegalSequence;
      return -1;
    }
    return 0;
  }

  int Create(const char* path) override {
    Remember(path, false);
    doc_ = NewHeaderXmlDocument();
    XmlNode* root = Root();
    if (root == nullptr) return -1;
    XmlNode* device = AppendChildElement(root, "device");
    XmlNode* system = AppendChildElement(root, "system");
    XmlNode* resources = system != nullptr ? AppendChildElement(system, "resources") : nullptr;
    if (device == nullptr || AppendChildElement(device, "storages") == nullptr ||
        resources == nullptr || AppendChildElement(resources, "storages") == nullptr ||
        AppendChildElement(resources, "network") == nullptr) {
      doc_.reset();
      return FailWith(errno_value::kNoMemory);
    }
    return 0;
  }

  int Close() override {
    doc_.reset();
    path_.clear();
    read_only_ = false;
    return 0;
  }

  int Save() override {
    const long written = SaveXmlDocument(doc_.get(), path_.c_str());
    if (written <= 0) {
      if (written == 0) errno = errno_value::kIoError;
      return -1;
    }
    return 0;
  }

  std::string GetSignature() override {
    return AttributeText(Root(), "signature").value_or(std::string());
  }
  int SetSignature(const char* text) override {
    XmlNode* root = Root();
    if (root == nullptr || text == nullptr) return FailWith(errno_value::kInvalid);
    return SetAttributeText(root, "signature", text);
  }
  uint32_t GetVersion() override {
    const auto text = AttributeText(Root(), "version");
    unsigned short major = 0, minor = 0;
    if (text) std::sscanf(text->c_str(), "%hu.%hu", &major, &minor);
    return static_cast<uint32_t>(major) << 16 | minor;
  }
  int SetVersion(uint32_t version) override {
    XmlNode* root = Root();
    if (root == nullptr) return FailWith(errno_value::kInvalid);
    char text[16];
    std::snprintf(text, sizeof text, "%hu.%hu", static_cast<unsigned short>(version >> 16),
                  static_cast<unsigned short>(version & 0xFFFF));
    return SetAttributeText(root, "version", text);
  }
  std::string GetName() override {
    return AttributeText(Device(), "name").value_or(std::string());
  }
  int SetName(const char* name) override {
    XmlNode* device = Device();
    if (device == nullptr || name == nullptr) return FailWith(errno_value::kInvalid);
    return SetAttributeText(device, "name", name);
  }
  std::string GetPlugin() override {
    return AttributeText(Device(), "plugin").value_or(std::string());
  }
  int SetPlugin(const char* plugin) override {
    XmlNode* device = Device();
    if (device == nullptr || plugin == nullptr) return 0;
    return SetAttributeText(device, "plugin", plugin);
  }
  bool IsActive() override {
    const auto text = AttributeText(Device(), "active");
    return text && ParseBool(text->c_str());
  }
  int SetActive(bool active) override {
    XmlNode* device = Device();
    if (device == nullptr) return FailWith(errno_value::kInvalid);
    return SetAttributeText(device, "active", FormatBool(active));
  }

  std::unique_ptr<NodeElement> AddNode() override {
    return Wrap<NodeElement>(AppendTo(Root(), "node"), MakeXmlNodeElement);
  }
  std::unique_ptr<StorageElement> AddDeviceStorage() override {
    return Wrap<StorageElement>(AppendTo(FirstChildElement(Device(), "storages"), "storage"),
                                MakeXmlStorageElement);
  }
  std::unique_ptr<StorageElement> AddSystemStorage() override {
    XmlNode* system = FirstChildElement(Root(), "system");
    XmlNode* resources = FirstChildElement(system, "resources");
    return Wrap<StorageElement>(AppendTo(FirstChildElement(resources, "storages"), "storage"),
                                MakeXmlStorageElement);
  }

  std::unique_ptr<NodeElement> FindNode(const char* name) override {
    XmlNodeVector found;
    if (QueryNodes(found, name) != 0) return nullptr;
    if (found.empty()) return NoEntry<NodeElement>();
    return MakeXmlNodeElement(found[0]);
  }
  int ListNodes(HeaderElementList& list, const char* name) override {
    XmlNodeVector found;
    if (QueryNodes(found, name) != 0) return -1;
    return ListFound(list, found, MakeXmlNodeElement);
  }
  std::unique_ptr<StorageElement> FindStorageByLun(uint16_t lun) override {
    return FirstStorage("%s[@lun=%hu]", kDeviceStorages, lun);
  }
  int ListDeviceStorages(HeaderElementList& list) override {
    return ListStorages(list, kDeviceStorages);
  }
  std::unique_ptr<StorageElement> FindSystemStorageById(uint32_t id) override {
    return FirstStorage("%s[@id=%u]", kSystemStorages, id);
  }
  std::unique_ptr<StorageElement> FindSystemStorageByName(const char* name) override {
    if (name == nullptr) return NoEntry<StorageElement>();
    return FirstStorage("%s[@name=%s]", kSystemStorages, XPathLiteral(name).c_str());
  }
  int ListSystemStorages(HeaderElementList& list) override {
    return ListStorages(list, kSystemStorages);
  }

  std::unique_ptr<HeaderStore> Clone() override {
    auto copy = std::unique_ptr<XmlHeaderStore>(new (std::nothrow) XmlHeaderStore());
    if (copy && doc_) copy->doc_.reset(xmlCopyDoc(doc_.get(), 1));
    if (!copy || (doc_ && !copy->doc_)) {
      errno = errno_value::kNoMemory;
      return nullptr;
    }
    copy->Remember(path_.c_str(), read_only_);
    return copy;
  }

  int GetNetworkInterfaces(std::vector<Ipv4Endpoint>& list) override {
    XmlNodeVector found;
    if (XmlQuery(doc_.get(), nullptr, found, "//header/system/resources/network/interface") !=
        0) {
      return -1;
    }
    list.assign(found.size(), Ipv4Endpoint{});
    for (size_t i = 0; i < found.size(); ++i) {
      const auto ip = AttributeText(found[i], "ip");
      if (!ip) continue;
      list[i].family = kIpv4Family;
      list[i].port = static_cast<uint16_t>(AttributeUnsigned(found[i], "port"));
      list[i].address = ParseIpv4(ip->c_str());
    }
    return 0;
  }

 private:
  template <typename Kind>
  static std::unique_ptr<Kind> NoEntry() {
    errno = errno_value::kNoEntry;
    return nullptr;
  }

  XmlNode* Root() const {
    if (!doc_) {
      errno = errno_value::kFault;
      return nullptr;
    }
    return xmlDocGetRootElement(doc_.get());
  }
  XmlNode* Device() const { return FirstChildElement(Root(), "device"); }

  // A new `name` element at the end of `container`; null (EFAULT) without a container.
  static XmlNode* AppendTo(XmlNode* container, const char* name) {
    if (container == nullptr) {
      errno = errno_value::kFault;
      return nullptr;
    }
    return AppendChildElement(container, name);
  }

  template <typename Kind, typename Make>
  static std::unique_ptr<Kind> Wrap(XmlNode* element, Make make) {
    if (element == nullptr) return nullptr;
    std::unique_ptr<Kind> object = make(element);
    if (!object) {
      UnlinkAndFree(element);
      errno = errno_value::kNoMemory;
    }
    return object;
  }

  int QueryNodes(XmlNodeVector& found, const char* name) {
    XmlNode* root = Root();
    if (root == nullptr) return -1;
    if (name == nullptr) return XmlQuery(doc_.get(), root, found, "./node");
    return XmlQuery(doc_.get(), root, found, "./node[@name=%s]", XPathLiteral(name).c_str());
  }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  template <typename... Args>
  std::unique_ptr<StorageElement> FirstStorage(const char* format, Args... arguments) {
    XmlNodeVector found;
    if (XmlQuery(doc_.get(), nullptr, found, format, arguments...) != 0) return nullptr;
    if (found.empty()) return NoEntry<StorageElement>();
    return MakeXmlStorageElement(found[0]);
  }
#pragma GCC diagnostic pop

  int ListStorages(HeaderElementList& list, const char* query) {
    XmlNodeVector found;
    if (XmlQuery(doc_.get(), nullptr, found, "%s", query) != 0) return -1;
    return ListFound(list, found, MakeXmlStorageElement);
  }

  XmlDocPtr doc_;
};

}  // namespace

std::unique_ptr<HeaderStore> MakeXmlHeaderStore() {
  std::unique_ptr<HeaderStore> store(new (std::nothrow) XmlHeaderStore());
  if (!store) errno = errno_value::kNoMemory;
  return store;
}

}  // namespace duplane
