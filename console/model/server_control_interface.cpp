/*
 * Switching the mode wipes credentials the new mode has no use for, so switching back later finds
 * those texts empty.
 */
#include "console/model/server_control_interface.h"

void ServerControlInterface::SetAuthMode(int mode) {
  authMode_ = mode;
  switch (mode) {
    case kAuthNone:
      login_.clear();
      password_.clear();
      break;
    case kAuthLogin:
      chap_.Clear();
      chapFlag_ = false;
      break;
    case kAuthChap:
      login_.clear();
      password_.clear();
      chap_.SetPeerName({});
      chap_.SetPeerSecret({});
      break;
    default:
      break;
  }
}
