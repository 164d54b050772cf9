#include "console/model/permission.h"

#include "foundation/xml/element.h"

SharedPtr<Permission> CreatePermissionFromXml(const xml::XmlElement& element) {
  if (!element.IsValid()) return {};
  return SharedPtr<Permission>(
      new Permission(element.GetChildText("chapName", ""), element.GetChildText("TargetName", "")));
}
