#include "window/CollationKey_p.h"

#include <unicode/ucol.h>

#include <vector>

CollationKeyMaker::CollationKeyMaker(const QLocale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    m_collator = ucol_open(locale.name().toLatin1().constData(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        m_collator = ucol_open("", &status);
    }
    if (!m_collator)
        return;
    // QCollator's attributes for a case-insensitive collator.
    status = U_ZERO_ERROR;
    ucol_setAttribute(m_collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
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
    if (n <= static_cast<int32_t>(sizeof buffer))
        return std::string(reinterpret_cast<const char*>(buffer), n > 0 ? n - 1 : 0);
    std::vector<uint8_t> big(static_cast<size_t>(n));
    n = ucol_getSortKey(m_collator, src, length, big.data(), n);
    return std::string(reinterpret_cast<const char*>(big.data()), n > 0 ? n - 1 : 0);
}
