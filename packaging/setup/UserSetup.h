#pragma once

// The per-user installation step: the settings the programs expect an
// installation to have made (the options key with the spy's path, the
// editor's application path, the start-up list, the default dictionary and
// term font) and a starter dictionary in the user's data folder. It creates
// only what is missing and never changes an existing setting or file.
#include <QString>

#include <functional>

class UserSetup {
public:
    using Say = std::function<void(const QString& line)>;

    // binDir holds the installed programs dictionary and Glancio.
    explicit UserSetup(QString binDir);

    // $XDG_DATA_HOME/personal-dictionary/starter.dic
    static QString starterPath();

    // Creates what is missing, telling each creation through say; false when
    // something could not be created (the reason has been told as well).
    bool run(const Say& say, const Say& complain);

private:
    QString m_binDir;
};
