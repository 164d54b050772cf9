// The typed elements of an XML device header (the format of the header's XML document): the
// element objects that wrap a `node` or a `storage` element, from which every other kind is
// reached. Null with errno ENOMEM when the object cannot be made.
#pragma once

#include <memory>

#include "mirror_plugin/header/element_interfaces.h"
#include "mirror_plugin/header/xml_document.h"

namespace duplane {

std::unique_ptr<StorageElement> MakeXmlStorageElement(XmlNode* storage);
std::unique_ptr<NodeElement> MakeXmlNodeElement(XmlNode* node);

}  // namespace duplane
