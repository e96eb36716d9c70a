#include "LookupKey.h"

#include <algorithm>

CString MakeLookupKey(const CString& copied)
{
    CString key = copied.substr(0, copied.find('\0'));
    const auto last = key.find_last_not_of(" \t\n\v\f\r");
    key.erase(last == CString::npos ? 0 : last + 1);
    // Only ASCII letters: a UTF-8 lead byte (Cyrillic and the rest) stays as it is.
    if (!key.empty() && key[0] >= 'a' && key[0] <= 'z')
        key[0] = static_cast<char>(key[0] - 'a' + 'A');
    return key;
}
