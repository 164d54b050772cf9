#include "console/model/permission.h"

#include "foundation/xml/element.h"

SharedPtr<Permission> CreatePermissionFromXml(const xml::XmlElement& element) {
  if (!element.IsValid()) return {};
  const CHAPAuthenticationDescriptor chap(element.GetChildText("chapName", ""),
                                          element.GetChildText("chapLocalSecret", ""),
                                          element.GetChildText("chapPeerName", ""),
                                          element.GetChildText("chapPeerSecret", ""));
  const int type = !chap.GetPeerName().empty()    ? Permission::kTypeMutualChap
                   : !chap.GetLocalName().empty() ? Permission::kTypeChap
                                                  : Permission::kTypeNone;
  SharedPtr<Permission> permission(new Permission());
  permission->SetData(element.GetChildText("Id", ""), element.GetChildText("TargetName", ""), chap, type);
  return permission;
}
