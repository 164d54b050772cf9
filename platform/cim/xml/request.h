#pragma once

// A CIM-XML operation request as it was sent, before any class is consulted: the method, the
// target namespace and object, and each parameter with its value in the form the request gave
// it (texts, arrays, class names, instance names, instances, references). Plain data.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cimxml {

struct Instance_Path;

struct Key_Binding {
  std::string name;
  std::string value_type;  // "string", "boolean" or "numeric" (empty for a reference)
  std::string value;
  std::shared_ptr<Instance_Path> reference;  // set for a VALUE.REFERENCE key
};

struct Instance_Path {
  std::string host;        // empty when the request gave none
  std::string name_space;  // "root/lumivane"; empty when the request gave none
  std::string class_name;
  std::vector<Key_Binding> keys;
};

struct Property_Value {
  std::string name;
  std::string type;        // the TYPE attribute ("uint16"); "reference" for PROPERTY.REFERENCE
  bool array = false;
  bool null = true;        // no VALUE (or VALUE.ARRAY, VALUE.REFERENCE) inside
  std::vector<std::string> values;
  std::optional<Instance_Path> reference;
};

struct Instance_Value {
  std::string class_name;
  std::vector<Property_Value> properties;
};

// One IPARAMVALUE or PARAMVALUE.
struct Parameter {
  enum class Kind {
    NONE,            // no value: null
    VALUE,           // values[0]
    VALUE_ARRAY,     // values
    REFERENCE,       // references[0]
    REFERENCE_ARRAY, // references
    CLASS_NAME,      // text
    INSTANCE_NAME,   // references[0]
    INSTANCE,        // instance
    NAMED_INSTANCE,  // references[0] and instance
  };
  std::string name;
  std::string param_type;  // the PARAMTYPE attribute, when given
  Kind kind = Kind::NONE;
  std::vector<std::string> values;
  std::vector<Instance_Path> references;
  std::string text;
  std::optional<Instance_Value> instance;
};

struct Request {
  std::string message_id;
  bool intrinsic = true;  // IMETHODCALL; false for an extrinsic METHODCALL
  std::string method;
  std::string name_space;  // of the LOCALNAMESPACEPATH, or of the target's path
  // Extrinsic calls: the instance or the class the method is called on.
  std::optional<Instance_Path> target_instance;
  std::string target_class;
  std::vector<Parameter> parameters;

  // The parameter of that name (letter case ignored), or null.
  const Parameter* parameter(std::string_view name) const;
};

// Why a request could not be read; the HTTP layer answers 400 with the CIMError header.
struct Request_Error {
  enum class Kind { NOT_WELL_FORMED, NOT_VALID, UNSUPPORTED_PROTOCOL_VERSION };
  Kind kind = Kind::NOT_VALID;
  std::string message;
};

// Reads a CIM-XML request through the suite's one reader of outside XML. The text must be one
// well-formed XML document without a document type declaration (no DTD, so no entities of its
// own), within that reader's bounds of length and attributes per element, and no deeper than
// libxml2's default limit. False, with the reason, for anything else. Safe from any thread.
bool parse_request(std::string_view body, Request* request, Request_Error* error);

// The CIMError header text of a Request_Error kind ("request-not-well-formed", ...).
const char* cim_error_header(Request_Error::Kind kind);

}  // namespace cimxml
