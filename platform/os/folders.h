#pragma once

#include <string>

// The folders that Windows programs find through the shell, in their XDG and installation forms:
// the user's application-data folder is $XDG_CONFIG_HOME (default ~/.config), and what Windows
// keeps beside the executable lives in the installed share/lumivane folder, found from the
// running program's path (<prefix>/bin/program gives <prefix>/share/lumivane; in the build tree
// build/bin/program gives build/share/lumivane). Safe from any thread.
namespace os {

// The absolute path of the running program; "" when the system cannot tell.
std::string ExecutablePath();

// The folder that holds the running program.
std::string ExecutableFolder();

// $XDG_CONFIG_HOME when it is set to an absolute path, else the home folder's ".config" (the home
// folder from $HOME, else the password database). Not created here.
std::string UserDataFolder();

// The installed share/lumivane folder beside the running program's bin folder. Not created here.
std::string InstalledDataFolder();

}  // namespace os
