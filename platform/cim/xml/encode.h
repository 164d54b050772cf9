#pragma once

// Writes framework instances and meta-classes as CIM-XML elements: INSTANCE, INSTANCENAME,
// INSTANCEPATH, CLASS and the values of properties and parameters. References are written as
// INSTANCEPATH (host and namespace included); an embedded instance as a string value holding
// the INSTANCE text. Pure functions of their arguments.

#include <string>
#include <vector>

#include "platform/cim/framework/instance.h"
#include "platform/cim/xml/xml_writer.h"

namespace cimxml {

struct Instance_Options {
  std::string host;         // the HOST of written paths
  std::string name_space;   // the namespace of an instance whose own is empty
  // Only features that this class has (the class a client enumerated, when it asked for no
  // deep inheritance); null for every feature.
  const cimple::Meta_Class* view = nullptr;
  // Only these properties (letter case ignored); null for all.
  const std::vector<std::string>* property_list = nullptr;
  bool include_class_origin = false;
};

struct Class_Options {
  bool local_only = false;
  bool include_qualifiers = true;
  bool include_class_origin = false;
  const std::vector<std::string>* property_list = nullptr;
};

void write_instance(Xml_Writer& w, const cimple::Instance* instance, const Instance_Options& options);
void write_instance_name(Xml_Writer& w, const cimple::Instance* instance);
void write_instance_path(Xml_Writer& w, const cimple::Instance* instance, const Instance_Options& options);
void write_class(Xml_Writer& w, const cimple::Meta_Class* meta_class, const Class_Options& options);

// The VALUE, VALUE.ARRAY or VALUE.REFERENCE of one feature (nothing when it is null).
void write_feature_value(Xml_Writer& w, const cimple::Instance* instance,
                         const cimple::Meta_Feature* feature, const Instance_Options& options);

// The CIM-XML type name of a feature's value ("uint16", "reference", "string").
std::string xml_type(const cimple::Meta_Feature* feature);

}  // namespace cimxml
