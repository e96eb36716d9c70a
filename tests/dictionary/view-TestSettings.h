#pragma once

// The settings store of the view's tests. theSettings opens its keys during
// static initialisation on a settings file of its own; every read then
// consults the file under the current XDG_CONFIG_HOME, which a test fills
// with WriteTermFontSettings.
#include <optional>

#include "core/String.h"
#include "core/Types.h"

namespace view_test {

struct TermFont {
    std::optional<CString> name;
    std::optional<LONG> height;
    std::optional<COLORREF> colour;
};

// Writes the options key (with the given font values only) and the Run key.
void WriteTermFontSettings(const TermFont& font);

} // namespace view_test
