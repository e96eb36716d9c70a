#pragma once

// Case-insensitive collation keys of a locale, as byte strings that compare
// with memcmp (without the terminating zero). They are what QCollator's sort keys hold (the same ICU
// collator with the same attributes), kept as plain bytes so that a list can
// store them beside its items instead of behind two pointers each.
#include <QLocale>
#include <QString>

#include <string>
#include <string_view>

struct UCollator;

class CollationKeyMaker {
public:
    explicit CollationKeyMaker(const QLocale& locale);
    ~CollationKeyMaker();
    // A copy has a collator of its own, for another thread.
    CollationKeyMaker(const CollationKeyMaker& other);
    CollationKeyMaker& operator=(const CollationKeyMaker&) = delete;

    std::string key(const QString& text) const;
    // The key of UTF-8 text appended to out, without allocating per text
    // (one maker per thread: it converts in a buffer of its own).
    void appendKey(std::string_view utf8, std::string& out);

private:
    UCollator* m_collator = nullptr;
    std::u16string m_utf16;
};
