#pragma once

// Answers CIM-XML operation requests from the loaded module: the intrinsic operations on
// classes, instances and associations, and extrinsic method calls. Each namespace of the table
// sees the classes it serves and their superclasses; a request on a class also reaches the
// providers of its subclasses. Provider statuses become CIM status codes: an unsupported
// create, delete, modify or method (81, 91, 101, 131) and unknown operations give
// CIM_ERR_NOT_SUPPORTED, a method nobody serves (-1) CIM_ERR_METHOD_NOT_FOUND, a failed method
// (130) a normal method response with its return value. The indication subscriptions' classes
// in the interop namespace are answered by their own service. Safe from any thread.

#include <string>
#include <vector>

#include "platform/cim/framework/catalogue.h"
#include "platform/cim/server/namespace_table.h"
#include "platform/cim/xml/cim_status.h"
#include "platform/cim/xml/request.h"
#include "platform/cim/xml/xml_writer.h"

namespace cimserver {

class Indication_Subscriptions;

class Cim_Operations {
 public:
  // `host` is the host name written into instance paths. `subscriptions` (optional) answers for
  // the indication subscriptions of the interop namespace.
  Cim_Operations(const cimple::Module_Catalogue& catalogue, const Namespace_Table& namespaces,
                 std::string host, Indication_Subscriptions* subscriptions = nullptr);

  // The CIM-XML response document for `request`; `authenticated` when it proved a user.
  std::string answer(const cimxml::Request& request, bool authenticated = false) const;

 private:
  struct Context;
  using Body = cimxml::Xml_Writer;

  // Each writes the content of IRETURNVALUE (or of METHODRESPONSE) into `out`; a failure
  // answers false with the error.
  bool get_class(const Context& c, Body& out, cimxml::Cim_Error* e) const;
  bool enumerate_classes(const Context& c, bool names_only, Body& out, cimxml::Cim_Error* e) const;
  bool get_instance(const Context& c, Body& out, cimxml::Cim_Error* e) const;
  bool enumerate_instances(const Context& c, bool names_only, Body& out, cimxml::Cim_Error* e) const;
  bool associators(const Context& c, bool names_only, Body& out, cimxml::Cim_Error* e) const;
  bool references(const Context& c, bool names_only, Body& out, cimxml::Cim_Error* e) const;
  bool create_instance(const Context& c, Body& out, cimxml::Cim_Error* e) const;
  bool modify_instance(const Context& c, cimxml::Cim_Error* e) const;
  bool delete_instance(const Context& c, cimxml::Cim_Error* e) const;
  bool invoke_method(const Context& c, Body& out, cimxml::Cim_Error* e) const;

  const cimple::Meta_Class* known_class(const std::string& name_space, std::string_view name) const;
  // The registration of exactly that class in the namespace; null with INVALID_CLASS when no
  // provider serves it there.
  const cimple::Registration* serving(const Context& c, const std::string& class_name,
                                      cimxml::Cim_Error* e) const;
  std::vector<const cimple::Registration*> served(const std::string& name_space,
                                                  const cimple::Meta_Class* under) const;

  const cimple::Module_Catalogue& catalogue_;
  const Namespace_Table& namespaces_;
  std::string host_;
  Indication_Subscriptions* subscriptions_;
};

}  // namespace cimserver
