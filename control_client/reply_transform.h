#pragma once

#include <string>
#include <string_view>

#include "foundation/profile.h"

namespace xml {
class XmlDocument;
}

// Turns a text reply of the storage server (a status line followed by name=value lines) into a
// document with root `response`: every field becomes an element holding its value in one CDATA
// section, and for the commands that return lists a fixed rule by command name starts a record
// element (Device, Target, ACLRule, ...) at a chosen field. It also picks the value of the
// caller's result key out of the reply.
//
// Holds nothing between calls; one object belongs to one thread at a time.
class CLVConnectTransformFrom {
 public:
  enum Result {
    kDone = 0,
    kElementFailed = 3,  // an element could not be made (an invalid field name); the scan ended
    kNoRoot = 5,         // the output document has no root element
  };

  explicit CLVConnectTransformFrom(Profile profile) : profile_(profile) {}
  virtual ~CLVConnectTransformFrom() = default;

  // Builds `document` anew from `replyText` by the record rules of `commandName`. When
  // `resultValue` is not empty it names a field (the result key) and is replaced by that field's
  // text among the root's own children, empty when there is none. The document keeps what was
  // built also when the result is not kDone.
  int Transform(std::string_view replyText, xml::XmlDocument& document,
                std::string_view commandName, std::string& resultValue) const;

 private:
  Profile profile_;
};
