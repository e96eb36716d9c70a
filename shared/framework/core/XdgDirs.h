#pragma once

// The user's base folders of the XDG base directory rules, read afresh on
// every call: $XDG_CONFIG_HOME or ~/.config, $XDG_DATA_HOME or ~/.local/share
// (a relative setting is ignored, as the rules ask).
#include <QString>

QString xdgConfigHome();
QString xdgDataHome();
