#pragma once

// The exchange between a node dialog's controls and the attributes of its element of the DHCP
// configuration document. Loading moves each attribute into its control, saving the other way;
// a binder whose control is missing does nothing. Numbers are written as decimal text.
// UI thread.

#include "foundation/xml/element.h"

namespace ui {
class Dialog;
}

// One exchange over `dialog`'s controls, in one direction.
struct AttributeExchange {
  ui::Dialog& dialog;
  bool saving = false;
};

// A combo box with text holding "address:port": loading only when the element has both
// attributes (the address read as unsigned, default 0; the port's low 16 bits); saving writes
// the address in host order and the port (a text without ":" keeps the port's default).
void DDX_AddressPortAttributes(AttributeExchange& exchange, int id, const char* addressAttribute,
                               const char* portAttribute, xml::XmlElement& element);
// A combo box's selected index: the attribute read as a signed number (default 0); saving
// writes the index (-1 when nothing is selected).
void DDX_ComboIndexAttribute(AttributeExchange& exchange, int id, const char* attribute, xml::XmlElement& element);
// A combo box whose items carry numbers: loading selects the first item whose number is the
// attribute's (read as unsigned, default 0), or leaves the selection; saving writes the selected
// item's number, or leaves the attribute when nothing is selected.
void DDX_ComboItemDataAttribute(AttributeExchange& exchange, int id, const char* attribute,
                                xml::XmlElement& element);
// An edit box's text (default empty); saving always writes the attribute, an empty text too.
void DDX_TextAttribute(AttributeExchange& exchange, int id, const char* attribute, xml::XmlElement& element);
// A masked MAC address field's text (default empty); saving writes the attribute unless the
// field shows no hexadecimal digit, which is a stored address the mask could not show and
// nothing typed over it: that address stays as it was.
void DDX_MacAddressAttribute(AttributeExchange& exchange, int id, const char* attribute, xml::XmlElement& element);
// An IP address control's address, host order both ways (default 0).
void DDX_IPAddressAttribute(AttributeExchange& exchange, int id, const char* attribute, xml::XmlElement& element);
