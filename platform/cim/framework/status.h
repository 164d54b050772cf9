#pragma once

// The operations a provider's proc function serves and the statuses they answer. The numbers
// travel between a module and the framework that loads it and must not change.

#include <cstdint>

namespace cimple {

enum Operation : int32_t {
  OPERATION_GET_META_CLASS = 0,      // arg0: const Meta_Class** (out)
  OPERATION_CREATE_PROVIDER = 1,     // arg0: void** (out: the new provider)
  OPERATION_DESTROY_PROVIDER = 2,    // arg0: provider
  OPERATION_LOAD = 3,                // arg0: provider
  OPERATION_UNLOAD = 4,              // arg0: provider
  OPERATION_GET_INSTANCE = 5,        // arg0: provider, arg1: const model, arg2: Instance** (out)
  OPERATION_ENUM_INSTANCES = 6,      // arg0: provider, arg1: const model, arg2: Instance_Receiver*
  OPERATION_CREATE_INSTANCE = 7,     // arg0: provider, arg1: the new instance
  OPERATION_DELETE_INSTANCE = 8,     // arg0: provider, arg1: const instance (keys)
  OPERATION_MODIFY_INSTANCE = 9,     // arg0: provider, arg1: const model, arg2: const instance
  OPERATION_INVOKE_METHOD = 10,      // arg0: provider, arg1: const instance or null, arg2: call
  OPERATION_ENABLE_INDICATIONS = 11, // arg0: provider, arg1: Indication_Receiver*
  OPERATION_DISABLE_INDICATIONS = 12,// arg0: provider
  OPERATION_RESERVED_13 = 13,        // listed in the operation table but defined by nobody
  OPERATION_ENUM_ASSOCIATOR_NAMES = 14, // arg0: provider, arg1: source, arg2..4: const char*
                                        // result class, role, result role, arg5: receiver
  OPERATION_ENUM_ASSOCIATORS = 15,      // as 14
  OPERATION_ENUM_REFERENCES = 16,       // arg0: provider, arg1: source, arg2: const model,
                                        // arg3: const char* role, arg4: receiver
};

enum Status : int32_t {
  STATUS_NOT_SERVED = -1,  // the operation, or the method, is not served
  STATUS_OK = 0,
  STATUS_FAILED = 1,
  GET_INSTANCE_NOT_FOUND = 60,
  GET_INSTANCE_UNSUPPORTED = 61,  // the framework answers from enum_instances
  ENUM_INSTANCES_FAILED = 70,
  CREATE_INSTANCE_DUPLICATE = 80,
  CREATE_INSTANCE_UNSUPPORTED = 81,
  DELETE_INSTANCE_NOT_FOUND = 90,
  DELETE_INSTANCE_UNSUPPORTED = 91,
  MODIFY_INSTANCE_NOT_FOUND = 100,
  MODIFY_INSTANCE_UNSUPPORTED = 101,
  ENUM_ASSOCIATOR_NAMES_UNSUPPORTED = 111,
  ENUM_REFERENCES_UNSUPPORTED = 121,
  INVOKE_METHOD_FAILED = 130,
  INVOKE_METHOD_UNSUPPORTED = 131,
  ENUM_ASSOCIATORS_UNSUPPORTED = 171,
};

}  // namespace cimple
