#pragma once

#include <string>

// The CIM status codes an operation answers with, as CIM-XML carries them in ERROR CODE.

namespace cimxml {

enum Cim_Status : int {
  CIM_ERR_SUCCESS = 0,
  CIM_ERR_FAILED = 1,
  CIM_ERR_ACCESS_DENIED = 2,
  CIM_ERR_INVALID_NAMESPACE = 3,
  CIM_ERR_INVALID_PARAMETER = 4,
  CIM_ERR_INVALID_CLASS = 5,
  CIM_ERR_NOT_FOUND = 6,
  CIM_ERR_NOT_SUPPORTED = 7,
  CIM_ERR_ALREADY_EXISTS = 11,
  CIM_ERR_NO_SUCH_PROPERTY = 12,
  CIM_ERR_TYPE_MISMATCH = 13,
  CIM_ERR_METHOD_NOT_FOUND = 17,
};

// A failed operation: its code and a description naming what failed and with which value.
struct Cim_Error {
  int code = CIM_ERR_FAILED;
  std::string description;
};

}  // namespace cimxml
