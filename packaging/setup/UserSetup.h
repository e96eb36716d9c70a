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

    // A program's first start by a user who has no settings file yet: runs
    // the set-up for the programs installed beside the running one, telling
    // only failures (on standard error). Skipped when the user has a settings
    // file, even an incomplete or damaged one, and where the two programs are
    // not installed side by side (a build tree). Called during static
    // initialisation, before the settings store opens its keys; returns
    // whether the set-up ran.
    static bool runOnFirstStart();

private:
    QString m_binDir;
};
