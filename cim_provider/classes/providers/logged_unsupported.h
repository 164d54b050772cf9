#pragma once

// The methods a class declares but the provider does not support, and which still write their
// entry line and wait for a refresh pass in progress (they take and release the refresh lock's
// read side) before they answer "not supported" (131). A provider declares each such method with
// LUMIVANE_LOGGED_UNSUPPORTED, whatever its parameters; the methods that answer at once are
// simply left undefined, and the framework's dispatch answers 131 for them. Any thread.

#include <cstdint>

#include "platform/cim/framework/meta.h"

namespace cimple {

// The entry line of `method` of the class `served`, a pass of the read side of the refresh lock,
// and the status INVOKE_METHOD_UNSUPPORTED; nothing else is touched.
int32_t LoggedUnsupported(const Meta_Class* served, int line, const char* method);

#define LUMIVANE_LOGGED_UNSUPPORTED(Served, Method)                                 \
  template <class... Arguments>                                                     \
  int32_t Method(Arguments&&...) {                                                  \
    return LoggedUnsupported(&Served::static_meta_class, __LINE__, #Method);        \
  }

// The logged unsupported methods that several classes share.
template <class T>
struct Logged_Device_Methods {
  LUMIVANE_LOGGED_UNSUPPORTED(T, RequestStateChange)
  LUMIVANE_LOGGED_UNSUPPORTED(T, SetPowerState)
  LUMIVANE_LOGGED_UNSUPPORTED(T, Reset)
  LUMIVANE_LOGGED_UNSUPPORTED(T, EnableDevice)
  LUMIVANE_LOGGED_UNSUPPORTED(T, OnlineDevice)
  LUMIVANE_LOGGED_UNSUPPORTED(T, QuiesceDevice)
  LUMIVANE_LOGGED_UNSUPPORTED(T, SaveProperties)
  LUMIVANE_LOGGED_UNSUPPORTED(T, RestoreProperties)
};

template <class T>
struct Logged_Service_Methods {
  LUMIVANE_LOGGED_UNSUPPORTED(T, RequestStateChange)
  LUMIVANE_LOGGED_UNSUPPORTED(T, StartService)
  LUMIVANE_LOGGED_UNSUPPORTED(T, StopService)
  LUMIVANE_LOGGED_UNSUPPORTED(T, ChangeAffectedElementsAssignedSequence)
};

template <class T>
struct Logged_Endpoint_Methods {
  LUMIVANE_LOGGED_UNSUPPORTED(T, RequestStateChange)
  LUMIVANE_LOGGED_UNSUPPORTED(T, BroadcastReset)
};

template <class T>
struct Logged_Goal_Methods {
  LUMIVANE_LOGGED_UNSUPPORTED(T, CreateGoalSettings)
};

template <class T>
struct Logged_Stripe_Methods : Logged_Goal_Methods<T> {
  LUMIVANE_LOGGED_UNSUPPORTED(T, GetSupportedStripeLengths)
  LUMIVANE_LOGGED_UNSUPPORTED(T, GetSupportedStripeLengthRange)
  LUMIVANE_LOGGED_UNSUPPORTED(T, GetSupportedParityLayouts)
  LUMIVANE_LOGGED_UNSUPPORTED(T, GetSupportedStripeDepths)
  LUMIVANE_LOGGED_UNSUPPORTED(T, GetSupportedStripeDepthRange)
};

template <class T>
struct Logged_Conformance_Methods {
  LUMIVANE_LOGGED_UNSUPPORTED(T, CloseConformantInstances)
  LUMIVANE_LOGGED_UNSUPPORTED(T, OpenConformantInstances)
  LUMIVANE_LOGGED_UNSUPPORTED(T, PullConformantInstances)
};

}  // namespace cimple
