#pragma once

#include <cstddef>
#include <string>

typedef struct _mxml_node_s mxml_node_t;

// Texts of the configuration file's elements as the XML library hands them over: one piece per
// word, each marked when white space preceded it.

// The buffer the configuration's texts are read into: at most 999 characters are taken.
inline constexpr std::size_t kElementTextBufferSize = 1000;

// The element's text into `buffer` of `size` bytes (at most size - 1 characters and a NUL):
// each word after white space gets one blank before it, opaque text is copied as it stands, so
// runs of white space fold to one blank, leading white space leaves one blank and trailing white
// space is dropped. Returns `buffer`.
char* GetElementText(mxml_node_t* element, char* buffer, std::size_t size);

// The element's first word without the white space before it; "" for an element without text.
std::string FirstWord(mxml_node_t* element);

// The decimal conversion of C's atoi: leading white space and a sign, digits up to the first
// other character, 0 without digits; values beyond int are held at its limits.
int DecimalValue(const char* text);
