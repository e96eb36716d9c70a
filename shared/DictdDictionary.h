#pragma once

// One dictd dictionary as Debian installs it: "<name>.index" and
// "<name>.dict.dz". Each index line is a headword, the article's offset and
// its length in the text (base 64 numbers, "A" to "/", most significant
// digit first), separated by tabs. The lines are sorted in dictd's order:
// headwords compared with everything but letters, digits and spaces dropped
// and case folded. A lookup is a binary search of the mapped index in that
// order, then a read of the article's chunks; neither file is ever read whole.
#include <QFile>

#include <optional>
#include <string>
#include <string_view>

#include "DictzipFile.h"

class DictdDictionary {
public:
    // base is the path without ".index" / ".dict.dz".
    explicit DictdDictionary(const QString& base);
    ~DictdDictionary();
    DictdDictionary(const DictdDictionary&) = delete;
    DictdDictionary& operator=(const DictdDictionary&) = delete;

    bool IsOpen() const;

    // The article of the first headword that equals word in dictd's order
    // ("Apple," finds "apple"); nothing when there is none.
    std::optional<std::string> Article(std::string_view word);

    // word as dictd compares it: letters, digits and single spaces only, case folded (UTF-8).
    static std::string Folded(std::string_view word);

private:
    std::string_view IndexText() const;

    QFile m_index;
    const uchar* m_indexData = nullptr;
    qint64 m_indexSize = 0;
    DictzipFile m_text;
};
