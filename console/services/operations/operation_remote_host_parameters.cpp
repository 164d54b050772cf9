#include "console/services/operations/operation_remote_host_parameters.h"

#include "foundation/xml/element.h"

void OperationRemoteHostParameters::Load(const xml::XmlElement& host) {
  for (std::string* field : {&hostName, &port, &authenticationType, &userName, &password,
                             &chapName, &chapSecret, &peerName, &peerSecret, &mutualCHAP,
                             &secureChannel, &domain}) {
    // Each field starts as its child's name.
    const std::string childName = *field;
    const std::string source = host.GetChildAttribute(childName, "valueFrom");
    *field = source.empty() ? childName : source;
  }
}
