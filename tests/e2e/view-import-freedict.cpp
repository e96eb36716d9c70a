// Writes Debian's English-Russian FreeDict word list as a dictionary file:
//   e2e-view-import-freedict <file.dic>
#include <QCoreApplication>

#include <cstdio>

#include "view-FreedictImport.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file.dic>\n", argv[0]);
        return 2;
    }
    const int count = view_e2e::ImportFreedict(QString::fromLocal8Bit(argv[1]));
    if (count < 0) {
        std::fprintf(stderr, "the word list of dict-freedict-eng-rus is missing or unreadable\n");
        return 1;
    }
    std::printf("%d terms\n", count);
    return 0;
}
