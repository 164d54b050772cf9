#pragma once

#include <cstdarg>
#include <string>

// printf-style formatting into a std::string of whatever length the text needs. The caller's
// format is trusted: a text that came from outside (a server reply, a file) is passed as a "%s"
// argument, never as the format. Pure functions; any thread; a format the C library rejects
// gives the empty text.

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same with the arguments of a variadic caller; `arguments` is left unread (copied first).
std::string FormatTextV(const char* format, va_list arguments);
