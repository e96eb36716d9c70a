// dictionary-terms: prints the terms of a dictionary file, one "term<TAB>
// translation" line each, in the editor's order (case-insensitive). Reads
// the file the way both programs do, so what it prints is what they see.
#include <QCollator>
#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "DictionaryFile.h"
#include "core/Exceptions.h"
#include "core/MapStringToString.h"

namespace {

int usage(bool asked)
{
    std::fprintf(asked ? stdout : stderr,
                 "Usage: dictionary-terms [--keys] FILE\n"
                 "Prints the terms of the dictionary FILE, one \"term<TAB>translation\" line\n"
                 "each, in alphabetical order.\n"
                 "\n"
                 "Options:\n"
                 "      --keys     print the terms only\n"
                 "  -h, --help     display this help and exit\n");
    return asked ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool keysOnly = false;
    QString path;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--keys"))
            keysOnly = true;
        else if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h"))
            return usage(true);
        else if (path.isEmpty() && !args[i].startsWith(QLatin1Char('-')))
            path = args[i];
        else
            return usage(false);
    }
    if (path.isEmpty())
        return usage(false);

    CMapStringToString terms;
    try {
        LoadTermFile(path.toStdString(), terms);
    } catch (const CException& e) {
        std::fprintf(stderr, "dictionary-terms: %s: %s\n", qPrintable(path), e.what());
        return 1;
    }
    std::vector<std::pair<QString, CString>> rows;
    for (const auto& [term, translation] : terms)
        rows.emplace_back(QString::fromStdString(term), translation);
    QCollator order;
    order.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) { return order.compare(a.first, b.first) < 0; });
    for (const auto& [term, translation] : rows) {
        if (keysOnly)
            std::printf("%s\n", term.toUtf8().constData());
        else
            std::printf("%s\t%s\n", term.toUtf8().constData(), translation.c_str());
    }
    return 0;
}
