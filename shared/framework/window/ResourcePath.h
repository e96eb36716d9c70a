#pragma once

// Where a program's resources live in the Qt resource system. Each program
// embeds its resources under one root, ":/<program>" (":/dictionary",
// ":/glancio"), and addresses them by numeric id:
//   bitmaps  <root>/bitmap/<id>.bmp   (e.g. ":/glancio/bitmap/137.bmp")
//   icons    <root>/icon/<id>.ico
// The root defaults to ":/" + the application name in lower case; a program
// or a test sets it with setResourceRoot before loading anything.
#include <QString>

#include "core/Types.h"

namespace framework {

void setResourceRoot(const QString& root);
QString resourceRoot();
// <root>/<kind>/<id>.<extension>
QString resourcePath(const QString& kind, UINT id, const QString& extension);

} // namespace framework
