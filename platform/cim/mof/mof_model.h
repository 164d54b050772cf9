#pragma once

// The schema as the MOF reader leaves it: qualifier declarations and classes with their own
// (declared) features, in source order. Plain data; one owner.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mof {

// Where something was written, for messages.
struct Location {
  std::string file;
  int line = 0;
  std::string text() const { return file + ":" + std::to_string(line); }
};

// A literal value: null, or one or more element texts with the kind of literal they were.
struct Value {
  enum class Kind { NONE, BOOLEAN, INTEGER, REAL, STRING, CHAR };
  Kind kind = Kind::NONE;  // of the elements (NONE for null or an empty array)
  bool is_null = true;
  bool is_array = false;
  std::vector<std::string> elements;  // strings unescaped; numbers as written; "true"/"false"
};

struct Qualifier {
  std::string name;
  Value value;  // a qualifier written without a value is boolean true
  Location where;
};

// The CIM types the reader knows, by their MOF names ("uint16"), plus references.
struct Feature_Type {
  std::string name;        // "uint16", "string", ...; empty for a reference
  std::string ref_class;   // the referenced class of a reference
  bool array = false;
  bool is_reference() const { return name.empty(); }
};

struct Parameter {
  std::string name;
  Feature_Type type;
  std::vector<Qualifier> qualifiers;
  Location where;
};

struct Feature {
  enum class Kind { PROPERTY, REFERENCE, METHOD };
  Kind kind = Kind::PROPERTY;
  std::string name;
  Feature_Type type;            // for a method: its return type
  Value default_value;
  std::vector<Qualifier> qualifiers;
  std::vector<Parameter> parameters;  // methods
  Location where;
};

struct Class {
  std::string name;
  std::string super_name;  // empty for a root class
  std::vector<Qualifier> qualifiers;
  std::vector<Feature> features;  // declared here, in source order
  Location where;
};

struct Qualifier_Declaration {
  std::string name;
  std::string type;  // MOF type name
  bool array = false;
  Value default_value;
  Location where;
};

struct Schema {
  std::vector<Class> classes;  // in the order read
  std::map<std::string, Qualifier_Declaration> qualifier_declarations;  // key: lower-case name
  std::vector<std::string> files_read;  // every file, includes too, for dependency tracking

  const Class* find(const std::string& name) const;
};

// ASCII lower case, for name comparisons (CIM names ignore letter case).
std::string lower(const std::string& text);

}  // namespace mof
