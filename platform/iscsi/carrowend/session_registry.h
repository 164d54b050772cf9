// The live sessions of the library by handle, so that a handle used after its session was
// released is refused instead of followed. Any thread.
#pragma once

#include <memory>

extern "C" struct CarrowendSession;

namespace carrowend {

class Session;

CarrowendSession* RegisterSession(std::shared_ptr<Session> session);
// The session of a live handle, or null.
std::shared_ptr<Session> FindSession(CarrowendSession* handle);
// Forgets the handle; the session ends when its last user lets go. False for a stale handle.
bool UnregisterSession(CarrowendSession* handle);

}  // namespace carrowend
