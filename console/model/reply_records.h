#pragma once

#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"

namespace xml {
class XmlElement;
}

// Small records that servers report, each read from one element of a reply. All fields are
// texts; missing children read as empty texts. Plain values shared through SharedPtr. The
// readers take any element: a malformed or empty one gives the empty fields (or, for the
// experimental feature, an empty result), never a failure.

// One NUMA node of the server: "NodeNumber", "Valid", "CoresCount".
struct NumaNodeDescr {
  std::string nodeNumber;
  std::string valid;
  std::string coresCount;
};

// One experimental feature of the server: its module and its status.
struct ExpFeatureDescr {
  std::string module;
  std::string status;
};

// One logical unit of a container: "LUN", "ReadOnly", "LUNSize", "Mounted", "DeviceName".
struct LUnitDescr {
  std::string lun;
  std::string readOnly;
  std::string lunSize;
  std::string mounted;
  std::string deviceName;
  // "Mounted" is "yes", ignoring case.
  bool IsMounted() const;
};

// A container of logical units, by its path, with the units its reader appends.
struct LumiPackContainerDescr {
  explicit LumiPackContainerDescr(std::string path) : containerPath(std::move(path)) {}
  std::string containerPath;
  std::vector<SharedPtr<LUnitDescr>> units;
};

// Reads the element's own text as "key:value" pairs joined by "," (the text of one "NumaNode"
// element). Keys are compared exactly; other keys are skipped and a repeated key overwrites.
// Always a record.
SharedPtr<NumaNodeDescr> ParseNumaNode(const xml::XmlElement& element);
// The "module" and "status" children of one "expfeature" element; empty unless both have text.
SharedPtr<ExpFeatureDescr> ParseExpFeature(const xml::XmlElement& element);
// One "LUnit" element of a container listing: "LUN", "ReadOnly", "LUNSize", "Mounted" and
// "DeviceName" as its attributes, or, for one that lacks an attribute, as its children (the form
// the control client makes of a server's name=value reply). Always a record.
SharedPtr<LUnitDescr> ParseLUnit(const xml::XmlElement& element);
// The container of one "LumiPackContainer" element: its "LPContainerPath" and no units yet.
SharedPtr<LumiPackContainerDescr> ParseLumiPackContainer(const xml::XmlElement& element);
