#pragma once

#include "core/String.h"

// The key a copied text is looked up under: the text up to its first zero
// character, without trailing white space (space, tab, line feed, vertical
// tab, form feed, carriage return), with a leading a to z upper-cased.
// Everything else is kept, so a phrase or a leading space is looked up whole.
CString MakeLookupKey(const CString& copied);
