#pragma once

// Turns what a request sent (instance paths, instances, method parameters) into framework
// instances of the classes it names, typed by the classes' meta-classes. A failure answers
// null or false with the CIM status and a description naming the class, the property and the
// value at fault. Pure functions of their arguments.

#include <functional>
#include <string_view>

#include "platform/cim/framework/instance.h"
#include "platform/cim/xml/cim_status.h"
#include "platform/cim/xml/request.h"

namespace cimxml {

// Finds a class by name (letter case ignored); null when it is not known.
using Class_Lookup = std::function<const cimple::Meta_Class*(std::string_view name)>;

// An instance of the path's class holding its keys (other features null), with the path's
// namespace. When `expected` is given the path's class must be it or related to it by
// inheritance.
cimple::Instance* instance_from_path(const Instance_Path& path, const cimple::Meta_Class* expected,
                                     const Class_Lookup& lookup, Cim_Error* error);

// An instance of the value's class with every property the value gives.
cimple::Instance* instance_from_value(const Instance_Value& value, const Class_Lookup& lookup,
                                      Cim_Error* error);

// Sets the input parameters of a method call from the request's parameters.
bool fill_method_call(cimple::Instance* call, const std::vector<Parameter>& parameters,
                      const Class_Lookup& lookup, Cim_Error* error);

// Reads a boolean parameter (absent: `fallback`); a value that is no boolean is an error.
bool boolean_parameter(const Request& request, std::string_view name, bool fallback, bool* value,
                       Cim_Error* error);

}  // namespace cimxml
