#include "control_client/connection/socket_profile.h"

const SocketProfile& SocketProfile::For(Profile profile) {
  static const SocketProfile kConsole{Profile::kConsole, true, true, false, 2097152, std::size_t{8} << 20, 40};
  static const SocketProfile kAutomation{Profile::kAutomation, false, false, true, 716800, 716800, 600};
  return profile == Profile::kConsole ? kConsole : kAutomation;
}
