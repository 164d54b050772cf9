#pragma once

#include <string>

// The two forms of a storage pool folder: the server's own ("D:\Storage"), which commands
// carry, and the console's file browser's ("My Computer\D\Storage"), in which the console keeps
// a server's default storage pool folder. Pure functions, any thread.

// The server's form of `path` in the browser's form; a path in the browser's form stays.
std::string InBrowserForm(std::string path);
// The browser's form of `path` in the server's form, which the server's file browser lists
// whatever image folders it offers; a path in the server's form stays.
std::string InServerForm(const std::string& path);
