/*
 * Makes byte strings whose memcmp order is a locale's case-insensitive order. The constructor
 * opens one ICU collator and fixes its attributes; key() and appendKey() both ask it for a sort
 * key and drop the terminating zero, so their results compare with each other. appendKey()
 * converts UTF-8 in the member buffer m_utf16 and falls back on key() when there is no collator or
 * the conversion fails.
 */
#include "window/CollationKey_p.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <vector>

CollationKeyMaker::CollationKeyMaker(const QLocale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    m_collator = ucol_open(locale.name().toLatin1().constData(), &status);
    if (U_FAILURE(status)) {
        // ICU calls return at once if the status passed in already holds a failure, so it is reset
        // before the second open.
        status = U_ZERO_ERROR;
        m_collator = ucol_open("", &status);
    }
    if (!m_collator)
        return;
    // QCollator's attributes for a case-insensitive collator.
    status = U_ZERO_ERROR;
    ucol_setAttribute(m_collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    // Secondary strength tells accents apart but not case: "a" and "A" share a key, "a" and "á" do
    // not.
    ucol_setAttribute(m_collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(m_collator, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    ucol_setAttribute(m_collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
}

CollationKeyMaker::CollationKeyMaker(const CollationKeyMaker& other)
{
    UErrorCode status = U_ZERO_ERROR;
    if (other.m_collator)
        m_collator = ucol_clone(other.m_collator, &status);
    if (U_FAILURE(status))
        m_collator = nullptr;
}

CollationKeyMaker::~CollationKeyMaker()
{
    if (m_collator)
        ucol_close(m_collator);
}

std::string CollationKeyMaker::key(const QString& text) const
{
    if (!m_collator) {
        // No collator at all: folded UTF-16 code units, high byte first.
        std::string k;
        // High byte first makes memcmp follow code unit order: "A" folds to U+0061 and gives the
        // bytes 00 61.
        for (QChar c : text.toCaseFolded()) {
            k.push_back(static_cast<char>(c.unicode() >> 8));
            k.push_back(static_cast<char>(c.unicode() & 0xFF));
        }
        return k;
    }
    const auto* src = reinterpret_cast<const UChar*>(text.utf16());
    const auto length = static_cast<int32_t>(text.size());
    uint8_t buffer[128];
    int32_t n = ucol_getSortKey(m_collator, src, length, buffer, sizeof buffer);
    // ICU returns the full size needed, zero included, even when the buffer is too small: 128
    // still fits, 129 takes the second call.
    if (n <= static_cast<int32_t>(sizeof buffer))
        return std::string(reinterpret_cast<const char*>(buffer), n > 0 ? n - 1 : 0);
    std::vector<uint8_t> big(static_cast<size_t>(n));
    n = ucol_getSortKey(m_collator, src, length, big.data(), n);
    return std::string(reinterpret_cast<const char*>(big.data()), n > 0 ? n - 1 : 0);
}

void CollationKeyMaker::appendKey(std::string_view utf8, std::string& out)
{
    if (!m_collator) {
        out += key(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
        return;
    }
    // Bad bytes become U+FFFD, as QString::fromUtf8 makes them.
    m_utf16.resize(utf8.size() + 1);
    // UTF-8 never yields more UTF-16 units than it has bytes, so the buffer sized above suffices.
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(m_utf16.data()), static_cast<int32_t>(m_utf16.size()), &length,
                         utf8.data(), static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) {
        out += key(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
        return;
    }
    const auto* src = reinterpret_cast<const UChar*>(m_utf16.data());
    // The key is written straight into out behind its old content; a result of 10 leaves 9 bytes
    // more than before.
    const std::size_t at = out.size();
    out.resize(at + 64);
    int32_t n = ucol_getSortKey(m_collator, src, length, reinterpret_cast<uint8_t*>(out.data() + at), 64);
    if (n > 64) {
        out.resize(at + static_cast<std::size_t>(n));
        n = ucol_getSortKey(m_collator, src, length, reinterpret_cast<uint8_t*>(out.data() + at), n);
    }
    out.resize(at + static_cast<std::size_t>(n > 0 ? n - 1 : 0));
}
