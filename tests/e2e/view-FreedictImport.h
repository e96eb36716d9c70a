#pragma once

// Debian's English-Russian FreeDict word list (dict-freedict-eng-rus) as a
// dictionary file: each headword with its translations, numbered senses
// joined by "; ". Real words no one here wrote, for end-to-end runs,
// screenshots and benchmarks.
#include <QString>

namespace view_e2e {

inline const QString kFreedictIndex = QStringLiteral("/usr/share/dictd/freedict-eng-rus.index");
inline const QString kFreedictData = QStringLiteral("/usr/share/dictd/freedict-eng-rus.dict.dz");

// Writes the dictionary file; the number of terms, or -1 when the word
// list is missing or unreadable.
int ImportFreedict(const QString& dictionaryPath);

} // namespace view_e2e
