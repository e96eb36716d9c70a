#pragma once

#include <QString>

namespace test {

// Points XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR at fresh
// sub-folders of root (created here).
void useTemporaryXdgFolders(const QString& root);

// The folders set by useTemporaryXdgFolders.
QString configHome();
QString dataHome();

} // namespace test
