/*
 * Turns the text of one CIM-XML request into a plain Request, or into a Request_Error that says
 * why it could not. parse_request has the suite's XML reader build a libxml2 tree; Reader then
 * walks it from the CIM element down to the parameters and copies names and texts into the result.
 * Reader holds no state, and a fault in the document's shape leaves it as a throw that
 * parse_request turns into a false return. Paths and references read each other recursively,
 * because a key can itself be a reference. No schema is consulted: class names, types and values
 * stay text.
 */
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>

#include "platform/cim/framework/text_compare.h"
#include "platform/cim/xml/request.h"
#include "platform/wire/xml/parsing.h"

namespace cimxml {
namespace {

using cimple::equal_ignoring_case;

// The document reader: walks the element tree of one request. Faults are thrown as
// Request_Error and caught by parse_request.
class Reader {
 public:
  // Follows the nesting of the message and leaves at the first fault, so a Request comes back
  // complete or not at all. A null root is allowed: expect_name reports it like a wrong element
  // name.
  Request read(xmlNode* root) {
    expect_name(root, "CIM");
    xmlNode* message = only_child(root, "MESSAGE");
    Request request;
    request.message_id = attribute(message, "ID");
    std::string version = attribute(message, "PROTOCOLVERSION");
    // Checked before the body is looked at, so a request of another major version gets its own
    // error kind and not a complaint about its elements. "1.0" passes and "2.0" does not; a
    // missing attribute reads as empty and is refused too.
    if (version.empty() || version[0] != '1') {
      throw Request_Error{Request_Error::Kind::UNSUPPORTED_PROTOCOL_VERSION,
                          "protocol version '" + version + "' is not supported"};
    }
    xmlNode* simple = only_child(message, "SIMPLEREQ");
    xmlNode* call = first_element(simple);
    if (!call) invalid("SIMPLEREQ holds no method call");
    if (is(call, "IMETHODCALL")) {
      request.intrinsic = true;
      request.method = attribute(call, "NAME");
      for (xmlNode* child = first_element(call); child; child = next_element(child)) {
        if (is(child, "LOCALNAMESPACEPATH")) {
          request.name_space = local_namespace(child);
        } else if (is(child, "IPARAMVALUE")) {
          request.parameters.push_back(parameter(child));
        } else {
          invalid("unexpected element " + name_of(child) + " in IMETHODCALL");
        }
      }
      // local_namespace refuses an empty path itself, so what is caught here is a call with no
      // LOCALNAMESPACEPATH at all.
      if (request.name_space.empty()) invalid("IMETHODCALL " + request.method + " names no namespace");
    } else if (is(call, "METHODCALL")) {
      request.intrinsic = false;
      request.method = attribute(call, "NAME");
      for (xmlNode* child = first_element(call); child; child = next_element(child)) {
        if (is(child, "LOCALINSTANCEPATH")) {
          xmlNode* ns = only_child(child, "LOCALNAMESPACEPATH");
          request.name_space = local_namespace(ns);
          // The INSTANCENAME must be the element right after the namespace. If nothing follows,
          // next_element gives null and instance_name refuses it.
          Instance_Path path = instance_name(next_element(ns));
          path.name_space = request.name_space;
          request.target_instance = std::move(path);
        } else if (is(child, "LOCALCLASSPATH")) {
          xmlNode* ns = only_child(child, "LOCALNAMESPACEPATH");
          request.name_space = local_namespace(ns);
          xmlNode* name = next_element(ns);
          if (!name || !is(name, "CLASSNAME")) invalid("LOCALCLASSPATH holds no CLASSNAME");
          request.target_class = attribute(name, "NAME");
        } else if (is(child, "PARAMVALUE")) {
          request.parameters.push_back(parameter(child));
        } else {
          invalid("unexpected element " + name_of(child) + " in METHODCALL");
        }
      }
      // An instance or a class will do as the target. A CLASSNAME whose NAME is empty leaves
      // target_class empty and so ends here as well.
      if (!request.target_instance && request.target_class.empty()) {
        invalid("METHODCALL " + request.method + " names no object");
      }
    } else {
      invalid("SIMPLEREQ holds " + name_of(call) + ", not a method call");
    }
    if (request.method.empty()) invalid("the method call has no NAME");
    return request;
  }

 private:
  // Being noreturn matters to the callers: reference ends in a call to it with no return value
  // behind, and code after a failed check may rely on the checked pointer.
  [[noreturn]] static void invalid(const std::string& message) {
    throw Request_Error{Request_Error::Kind::NOT_VALID, message};
  }

  static std::string name_of(const xmlNode* node) {
    return reinterpret_cast<const char*>(node->name);
  }
  // Element names are compared exactly, letter case included, as XML requires; parameter names are
  // looked up more loosely in Request::parameter.
  static bool is(const xmlNode* node, const char* name) {
    return std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
  }
  static void expect_name(const xmlNode* node, const char* name) {
    if (!node || !is(node, name)) invalid(std::string("expected element ") + name);
  }
  // Passes over white space, comments and processing instructions, so an indented request reads
  // like a compact one. Null in gives null out, here and in next_element, which lets callers chain
  // the two and leave the null check to the next reader.
  static xmlNode* first_element(xmlNode* parent) {
    for (xmlNode* n = parent ? parent->children : nullptr; n; n = n->next) {
      if (n->type == XML_ELEMENT_NODE) return n;
    }
    return nullptr;
  }
  static xmlNode* next_element(xmlNode* node) {
    for (xmlNode* n = node ? node->next : nullptr; n; n = n->next) {
      if (n->type == XML_ELEMENT_NODE) return n;
    }
    return nullptr;
  }
  // Examines the first element child alone; callers reach those behind it with next_element. The
  // result is not null, but parent must not be null either, because the fault message names it.
  static xmlNode* only_child(xmlNode* parent, const char* name) {
    xmlNode* child = first_element(parent);
    if (!child || !is(child, name)) {
      invalid(std::string("expected ") + name + " in " + name_of(parent));
    }
    return child;
  }
  // An absent attribute and an empty one both give an empty text, so a caller that needs a name
  // tests for empty.
  static std::string attribute(const xmlNode* node, const char* name) {
    for (xmlAttr* a = node->properties; a; a = a->next) {
      if (std::strcmp(reinterpret_cast<const char*>(a->name), name) == 0) {
        // libxml2 returns a newly allocated buffer, or null when there is no text, so the value is
        // copied before xmlFree releases it.
        xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
        std::string text = value ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
        return text;
      }
    }
    return "";
  }
  // One value can be spread over several nodes: the text "ab" followed by a CDATA section holding
  // "c" gives "abc". Comments are skipped and white space is kept as sent. A child element or an
  // unexpanded entity reference is a fault, since dropping it would silently change the value.
  static std::string text_of(const xmlNode* node) {
    std::string text;
    for (xmlNode* n = node->children; n; n = n->next) {
      if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
        text += reinterpret_cast<const char*>(n->content);
      } else if (n->type == XML_ELEMENT_NODE || n->type == XML_ENTITY_REF_NODE) {
        invalid("element " + name_of(node) + " must hold text only");
      }
    }
    return text;
  }

  // Joins the names in document order, so NAMESPACE elements named root and lumivane give
  // "root/lumivane". The result is not empty.
  static std::string local_namespace(xmlNode* node) {
    expect_name(node, "LOCALNAMESPACEPATH");
    std::string ns;
    for (xmlNode* n = first_element(node); n; n = next_element(n)) {
      if (!is(n, "NAMESPACE")) invalid("unexpected element " + name_of(n) + " in LOCALNAMESPACEPATH");
      std::string part = attribute(n, "NAME");
      if (part.empty()) invalid("a NAMESPACE has no NAME");
      ns += (ns.empty() ? "" : "/") + part;
    }
    if (ns.empty()) invalid("LOCALNAMESPACEPATH names no namespace");
    return ns;
  }

  // Fills the class and the keys but leaves host and name_space empty, because those stand in
  // elements around the INSTANCENAME and the caller adds them. An INSTANCENAME without keys is
  // accepted here.
  Instance_Path instance_name(xmlNode* node) {
    if (!node || !is(node, "INSTANCENAME")) invalid("expected INSTANCENAME");
    Instance_Path path;
    path.class_name = attribute(node, "CLASSNAME");
    if (path.class_name.empty()) invalid("INSTANCENAME has no CLASSNAME");
    for (xmlNode* n = first_element(node); n; n = next_element(n)) {
      Key_Binding key;
      if (is(n, "KEYBINDING")) {
        key.name = attribute(n, "NAME");
        xmlNode* v = first_element(n);
        if (!v) invalid("KEYBINDING " + key.name + " has no value");
        if (is(v, "KEYVALUE")) {
          key.value_type = attribute(v, "VALUETYPE");
          // The request has no DTD that could supply attribute defaults, so the default type is
          // filled in by hand.
          if (key.value_type.empty()) key.value_type = "string";
          key.value = text_of(v);
        } else if (is(v, "VALUE.REFERENCE")) {
          // The inner path may have reference keys of its own. This recursion ends because each
          // round goes deeper into a tree whose depth the XML reader has already limited.
          key.reference = std::make_shared<Instance_Path>(reference(v));
        } else {
          invalid("unexpected element " + name_of(v) + " in KEYBINDING");
        }
      } else if (is(n, "KEYVALUE")) {  // a class with a single, unnamed key
        key.value_type = attribute(n, "VALUETYPE");
        key.value = text_of(n);
      } else if (is(n, "VALUE.REFERENCE")) {
        key.reference = std::make_shared<Instance_Path>(reference(n));
      } else {
        invalid("unexpected element " + name_of(n) + " in INSTANCENAME");
      }
      path.keys.push_back(std::move(key));
    }
    return path;
  }

  // The object path inside a VALUE.REFERENCE: INSTANCEPATH, LOCALINSTANCEPATH or INSTANCENAME.
  Instance_Path reference(xmlNode* value_reference) {
    xmlNode* n = first_element(value_reference);
    if (!n) invalid("VALUE.REFERENCE is empty");
    // The three forms differ in how much of the location they carry: none, the namespace, or host
    // and namespace. What the form lacks stays empty in the path.
    if (is(n, "INSTANCENAME")) return instance_name(n);
    if (is(n, "LOCALINSTANCEPATH")) {
      xmlNode* ns = only_child(n, "LOCALNAMESPACEPATH");
      Instance_Path path = instance_name(next_element(ns));
      path.name_space = local_namespace(ns);
      return path;
    }
    if (is(n, "INSTANCEPATH")) {
      xmlNode* nsp = only_child(n, "NAMESPACEPATH");
      xmlNode* host = only_child(nsp, "HOST");
      // HOST comes first and LOCALNAMESPACEPATH next. When nothing follows HOST, local is null and
      // local_namespace refuses it.
      xmlNode* local = next_element(host);
      Instance_Path path = instance_name(next_element(nsp));
      path.host = text_of(host);
      path.name_space = local_namespace(local);
      return path;
    }
    invalid("VALUE.REFERENCE holds " + name_of(n) + ", which is not an instance path");
  }

  // An element without children gives an empty vector. That still differs from a null array,
  // because the callers record the presence of VALUE.ARRAY separately, in null or in kind.
  std::vector<std::string> value_array(xmlNode* node) {
    std::vector<std::string> values;
    for (xmlNode* v = first_element(node); v; v = next_element(v)) {
      if (is(v, "VALUE")) {
        values.push_back(text_of(v));
      } else if (!is(v, "VALUE.NULL")) {
        invalid("unexpected element " + name_of(v) + " in VALUE.ARRAY");
      }
    }
    return values;
  }

  // Properties are kept in the order sent and are not compared with each other, so a name sent
  // twice appears twice in the result.
  Instance_Value instance(xmlNode* node) {
    Instance_Value value;
    value.class_name = attribute(node, "CLASSNAME");
    if (value.class_name.empty()) invalid("INSTANCE has no CLASSNAME");
    for (xmlNode* p = first_element(node); p; p = next_element(p)) {
      if (is(p, "QUALIFIER")) continue;
      Property_Value property;
      property.name = attribute(p, "NAME");
      if (property.name.empty()) invalid("a property of " + value.class_name + " has no NAME");
      property.type = attribute(p, "TYPE");
      // Qualifiers may stand before the value; v is moved past them to the first other element, or
      // to null.
      xmlNode* v = first_element(p);
      while (v && is(v, "QUALIFIER")) v = next_element(v);
      if (is(p, "PROPERTY")) {
        // null is cleared only when a VALUE is present. An empty VALUE element therefore means one
        // empty string, while a PROPERTY without VALUE stays null with no values.
        if (v && is(v, "VALUE")) {
          property.values.push_back(text_of(v));
          property.null = false;
        }
      } else if (is(p, "PROPERTY.ARRAY")) {
        property.array = true;
        if (v && is(v, "VALUE.ARRAY")) {
          property.values = value_array(v);
          property.null = false;
        }
      } else if (is(p, "PROPERTY.REFERENCE")) {
        // Replaces whatever the TYPE attribute gave, so a reference property can be recognised
        // even when it is null.
        property.type = "reference";
        if (v && is(v, "VALUE.REFERENCE")) {
          property.reference = reference(v);
          property.null = false;
        }
      } else {
        invalid("unexpected element " + name_of(p) + " in INSTANCE");
      }
      value.properties.push_back(std::move(property));
    }
    return value;
  }

  // Serves IPARAMVALUE and PARAMVALUE alike. The name of the single child element decides kind,
  // and kind tells a consumer which of values, references, text and instance to read.
  Parameter parameter(xmlNode* node) {
    Parameter p;
    p.name = attribute(node, "NAME");
    if (p.name.empty()) invalid(name_of(node) + " has no NAME");
    p.param_type = attribute(node, "PARAMTYPE");
    xmlNode* v = first_element(node);
    // A parameter without a child element is a valid null: it keeps its name and type, and kind
    // stays NONE.
    if (!v) return p;
    if (next_element(v)) invalid("parameter " + p.name + " holds more than one value");
    if (is(v, "VALUE")) {
      p.kind = Parameter::Kind::VALUE;
      p.values.push_back(text_of(v));
    } else if (is(v, "VALUE.ARRAY")) {
      p.kind = Parameter::Kind::VALUE_ARRAY;
      p.values = value_array(v);
    } else if (is(v, "VALUE.REFERENCE")) {
      p.kind = Parameter::Kind::REFERENCE;
      p.references.push_back(reference(v));
    } else if (is(v, "VALUE.REFARRAY")) {
      p.kind = Parameter::Kind::REFERENCE_ARRAY;
      for (xmlNode* r = first_element(v); r; r = next_element(r)) {
        if (!is(r, "VALUE.REFERENCE")) invalid("unexpected element " + name_of(r) + " in VALUE.REFARRAY");
        p.references.push_back(reference(r));
      }
    } else if (is(v, "CLASSNAME")) {
      p.kind = Parameter::Kind::CLASS_NAME;
      p.text = attribute(v, "NAME");
    } else if (is(v, "INSTANCENAME")) {
      p.kind = Parameter::Kind::INSTANCE_NAME;
      p.references.push_back(instance_name(v));
    } else if (is(v, "INSTANCE")) {
      p.kind = Parameter::Kind::INSTANCE;
      p.instance = instance(v);
    } else if (is(v, "VALUE.NAMEDINSTANCE")) {
      p.kind = Parameter::Kind::NAMED_INSTANCE;
      // The path must come before the instance. instance_name refuses a null or wrong first
      // element, so name can be used for the step to its sibling.
      xmlNode* name = first_element(v);
      p.references.push_back(instance_name(name));
      xmlNode* inst = next_element(name);
      if (!inst || !is(inst, "INSTANCE")) invalid("VALUE.NAMEDINSTANCE holds no INSTANCE");
      p.instance = instance(inst);
    } else {
      invalid("parameter " + p.name + " holds " + name_of(v) + ", which this server does not read");
    }
    return p;
  }
};

// Lets a unique_ptr release the tree on each way out of parse_request.
struct Document_Deleter {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

}  // namespace

// The pointer leads into parameters, so it is valid only while this Request lives and that vector
// is unchanged. If a name was sent twice, the first one is found.
const Parameter* Request::parameter(std::string_view name) const {
  for (const Parameter& p : parameters) {
    if (equal_ignoring_case(p.name, name)) return &p;
  }
  return nullptr;
}

// Without a default label a compiler can warn about a kind that was added but not handled.
// NOT_VALID leaves the switch and takes the return below it.
const char* cim_error_header(Request_Error::Kind kind) {
  switch (kind) {
    case Request_Error::Kind::NOT_WELL_FORMED: return "request-not-well-formed";
    case Request_Error::Kind::UNSUPPORTED_PROTOCOL_VERSION: return "unsupported-protocol-version";
    case Request_Error::Kind::NOT_VALID: break;
  }
  return "request-not-valid";
}

// On failure request keeps what it held before, since it is assigned only after the whole walk has
// succeeded; error is written only on failure.
bool parse_request(std::string_view body, Request* request, Request_Error* error) {
  xml::detail::ParseOutcome parsed =
      xml::detail::ParseText(body, xml::detail::TextEncoding::kDeclared, "request.xml");
  // Takes over the tree at once, so it is freed on the early returns too. Reader copies all texts
  // into strings, and the finished Request does not point into it.
  std::unique_ptr<xmlDoc, Document_Deleter> doc(parsed.doc);
  if (!doc) {
    // A text beyond what the server reads (a document type, too long, an element crowded with
    // attributes) is no valid request, whether or not it is well-formed.
    if (parsed.fault == xml::detail::ParseFault::kRefused) {
      *error = {Request_Error::Kind::NOT_VALID, "the request is refused (line " +
                                                    std::to_string(parsed.line) + "): " + parsed.reason};
    } else {
      *error = {Request_Error::Kind::NOT_WELL_FORMED, "the request is not well-formed XML (line " +
                                                          std::to_string(parsed.line) + "): " + parsed.reason};
    }
    return false;
  }
  try {
    *request = Reader().read(xmlDocGetRootElement(doc.get()));
  } catch (const Request_Error& e) {
    *error = e;
    return false;
  }
  return true;
}

}  // namespace cimxml
