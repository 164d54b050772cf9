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

// The content type the configuration file's loader gives the text of `element`: the elements
// whose text must come back exactly as it was written (the address and the login's name and
// password, where a blank or a run of blanks is part of the value) are read as one opaque piece,
// every other element word by word. Its int is the XML library's node type.
int ConfigurationContentType(mxml_node_t* element);

// The text of an element read as one opaque piece (ConfigurationContentType), as it stands;
// "" for an element without text. A text laid out over lines by hand (it holds a line break or
// a TAB, which no setter stores) loses the white space around it.
std::string ExactElementText(mxml_node_t* element);

// The decimal conversion of C's atoi: leading white space and a sign, digits up to the first
// other character, 0 without digits; values beyond int are held at its limits.
int DecimalValue(const char* text);
