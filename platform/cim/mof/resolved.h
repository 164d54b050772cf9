#pragma once

// The schema after resolution: every class with all its features (inherited ones first, in
// superclass order, a re-declaration in place of the inherited feature), flags from the
// qualifiers, parameters with their directions, and the classes a set of requested classes
// needs. Throws Mof_Error when a superclass, a referenced class or a default does not fit.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cim/mof/mof_model.h"

namespace mof {

// Flag bits, named as the framework names them (the generator writes the names).
enum Flag : uint32_t {
  KEY = 1u << 0,
  REQUIRED = 1u << 1,
  WRITE = 1u << 2,
  IN = 1u << 3,
  OUT = 1u << 4,
  STATIC = 1u << 5,
  EXPERIMENTAL = 1u << 6,
  ASSOCIATION = 1u << 7,
  AGGREGATION = 1u << 8,
  INDICATION = 1u << 9,
  ABSTRACT = 1u << 10,
};

// The framework's FLAG_ names of the bits set in `flags`, joined with " | " ("0" for none).
std::string flag_names(uint32_t flags);

struct Resolved_Feature {
  enum class Kind { PROPERTY, REFERENCE, EMBEDDED, METHOD };
  Kind kind = Kind::PROPERTY;
  std::string name;
  std::string origin;     // the class that first declares it
  std::string type;       // MOF type name ("string" for EMBEDDED; the return type of a method)
  bool array = false;
  std::string ref_class;  // REFERENCE: the referenced class; EMBEDDED: the class, or empty
  uint32_t flags = 0;
  Value default_value;
  std::vector<Qualifier> qualifiers;          // the ones kept in the meta-class
  std::vector<Resolved_Feature> parameters;   // METHOD: its parameters, in order
};

struct Resolved_Class {
  std::string name;
  std::string super_name;
  uint32_t flags = 0;
  std::vector<Qualifier> qualifiers;
  std::vector<Resolved_Feature> features;
  std::string source;  // where it was declared, for the generated comment
};

// Resolves `wanted` (class names; empty means every class) and every class they need:
// superclasses, referenced classes and embedded classes that the schema declares. The result
// lists each class after its superclass.
std::vector<Resolved_Class> resolve(const Schema& schema, const std::vector<std::string>& wanted);

}  // namespace mof
