#pragma once

// Dictionaries of any size for the benchmarks, the same for a given count:
// terms of 2 to 10 Latin letters (a quarter capitalised, a third of two
// words), translations of 1 to 14 Cyrillic words, so that a part of them wraps.
// Also the floor the term list's figures stand beside, and a process's
// resident size.
#include <QCollator>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <algorithm>
#include <random>
#include <vector>

#include "TermFile.h"
#include "core/MapStringToString.h"

namespace bench {

inline CString Word(std::mt19937& rng, bool cyrillic)
{
    std::uniform_int_distribution<int> length(2, 10);
    std::uniform_int_distribution<int> letter(0, cyrillic ? 31 : 25);
    CString w;
    const int n = length(rng);
    for (int i = 0; i < n; ++i) {
        if (cyrillic)
            w += QString(QChar(static_cast<char16_t>(u'а' + letter(rng)))).toStdString();
        else
            w += static_cast<char>('a' + letter(rng));
    }
    return w;
}

// Writes the dictionary of count terms to path; returns the path.
inline CString MakeDictionary(const QString& path, int count)
{
    std::mt19937 rng(20261222u + static_cast<unsigned>(count));
    std::uniform_int_distribution<int> words(1, 14);
    CMapStringToString terms;
    terms.InitHashTable(static_cast<UINT>(count));
    while (terms.GetCount() < count) {
        CString term = Word(rng, false);
        if (rng() % 4 == 0)
            term[0] = static_cast<char>(term[0] - 'a' + 'A');
        if (rng() % 3 == 0)
            term += " " + Word(rng, false);
        CString translation;
        const int n = words(rng);
        for (int i = 0; i < n; ++i)
            translation += (i ? ", " : "") + Word(rng, true);
        terms.SetAt(term, translation);
    }
    SaveTermFile(path.toStdString(), terms);
    return path.toStdString();
}

// Reading the file and sorting the keys of its terms with the list's
// collation (case-insensitive), nothing else: milliseconds.
inline double ReadAndSortMs(const CString& path)
{
    QElapsedTimer t;
    t.start();
    CMapStringToString map;
    LoadTermFile(path, map);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(static_cast<std::size_t>(map.GetCount()));
    const TextList terms = map.GetKeys();
    for (std::size_t i = 0; i < terms.size(); ++i)
        keys.push_back(collator.sortKey(QString::fromUtf8(terms[i].data(), static_cast<qsizetype>(terms[i].size()))));
    std::sort(keys.begin(), keys.end(), [](const QCollatorSortKey& a, const QCollatorSortKey& b) { return a.compare(b) < 0; });
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// VmRSS of a process ("self" for this one), MB; -1 when unknown.
inline double ResidentMb(const QString& pid = QStringLiteral("self"))
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return -1;
}

} // namespace bench
