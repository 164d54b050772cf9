#pragma once

#include <string>

namespace xml {
class XmlElement;
}

// Which context parameters hold a server's address, port and credentials for an operation:
// each field is the name of a context parameter, read from the "valueFrom" attribute of the
// "host" element's child of the field's name; a missing child or attribute names the
// parameter of the child's own name. A plain value.
struct OperationRemoteHostParameters {
  std::string hostName = "hostName";
  std::string port = "port";
  std::string authenticationType = "authenticationType";
  std::string userName = "userName";
  std::string password = "password";
  std::string chapName = "chapName";
  std::string chapSecret = "chapSecret";
  std::string peerName = "peerName";
  std::string peerSecret = "peerSecret";
  std::string mutualCHAP = "mutualCHAP";
  std::string secureChannel = "secureChannel";
  std::string domain = "domain";

  // Reads the "host" element.
  void Load(const xml::XmlElement& host);
};
