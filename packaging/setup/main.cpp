// dictionary-setup: the per-user installation step, run once after
// `cmake --install` (and harmlessly again at every start of the run script).
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

#include "UserSetup.h"

// Exits with 0 on success or when help or the version was asked for, 1 when the set-up failed in
// part, and 2 for a bad command line.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString binDir = QCoreApplication::applicationDirPath();
    for (qsizetype i = 1; i < args.size(); ++i) {
        // Without a folder after it, --bindir falls through to the usage text and exit code 2. A
        // relative folder is made absolute because the set-up stores paths built from it in the
        // settings, where they must not depend on the current directory.
        if (args[i] == QLatin1String("--bindir") && i + 1 < args.size()) {
            binDir = QDir(args[++i]).absolutePath();
        } else if (args[i] == QLatin1String("--version") || args[i] == QLatin1String("-V")) {
            std::printf("dictionary-setup %s\n", PROGRAM_VERSION);
            return 0;
        } else {
            const bool asked = args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h");
            std::fprintf(asked ? stdout : stderr,
                         "Usage: dictionary-setup [OPTION]...\n"
                         "Creates the settings and the starter dictionary that the Dictionary and\n"
                         "Glancio programs need, for the programs installed in one folder. Creates only\n"
                         "what is missing: existing settings and files are never changed. The programs\n"
                         "run it themselves at a user's first start.\n"
                         "\n"
                         "Options:\n"
                         "      --bindir DIR   the folder of the programs (default: this program's)\n"
                         "  -h, --help         display this help and exit\n"
                         "  -V, --version      output version information and exit\n");
            return asked ? 0 : 2;
        }
    }

    // Counts the lines told through say, one for each key, value or dictionary created, so that a
    // run which finds nothing to do can still report something. Failures go to standard error and
    // are not counted.
    int created = 0;
    UserSetup setup(binDir);
    const bool ok = setup.run(
        [&](const QString& line) {
            ++created;
            std::printf("dictionary-setup: %s\n", qPrintable(line));
        },
        [](const QString& line) { std::fprintf(stderr, "dictionary-setup: %s\n", qPrintable(line)); });
    if (ok && created == 0)
        std::printf("dictionary-setup: everything is in place, nothing created\n");
    return ok ? 0 : 1;
}
