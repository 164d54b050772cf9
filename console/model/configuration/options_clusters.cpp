/*
 * Hands the clusters section to the shared ClustersStorage and back: loading does read saved
 * clusters in, and either direction skips an invalid element.
 */
#include "console/model/configuration/options_clusters.h"

#include "console/model/clusters_storage.h"
#include "foundation/xml/element.h"

bool OptionsClusters::Load(const xml::XmlElement& element) {
  if (element.IsValid()) GetClustersStorage().Load(element);
  return true;
}

bool OptionsClusters::Save(const xml::XmlElement& parent) const {
  const xml::XmlElement section = AppendSectionElement(parent);
  if (section.IsValid()) GetClustersStorage().Save(section);
  return true;
}
