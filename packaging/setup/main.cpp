// dictionary-setup: the per-user installation step, run once after
// `cmake --install` (and harmlessly again at every start of the run script).
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

#include "UserSetup.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString binDir = QCoreApplication::applicationDirPath();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--bindir") && i + 1 < args.size()) {
            binDir = QDir(args[++i]).absolutePath();
        } else {
            std::fprintf(stderr,
                         "usage: dictionary-setup [--bindir DIR]\n"
                         "Creates the settings and the starter dictionary the Dictionary and Glancio\n"
                         "programs need, for the programs installed in DIR (default: this program's folder).\n"
                         "Existing settings and files are never changed.\n");
            return args[i] == QLatin1String("--help") ? 0 : 2;
        }
    }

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
