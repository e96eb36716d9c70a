#pragma once

// Case-insensitive collation keys of a locale, as byte strings that compare
// with memcmp. They are what QCollator's sort keys hold (the same ICU
// collator with the same attributes), kept as plain bytes so that a list can
// store them beside its items instead of behind two pointers each.
#include <QLocale>
#include <QString>

#include <string>

struct UCollator;

class CollationKeyMaker {
public:
    explicit CollationKeyMaker(const QLocale& locale);
    ~CollationKeyMaker();
    // A copy has a collator of its own, for another thread.
    CollationKeyMaker(const CollationKeyMaker& other);
    CollationKeyMaker& operator=(const CollationKeyMaker&) = delete;

    std::string key(const QString& text) const;

private:
    UCollator* m_collator = nullptr;
};
