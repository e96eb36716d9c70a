/*
 * Reads and writes records of delimited text with quoted fields. Each call of Next consumes one
 * record, which may span several lines when a quoted field holds line breaks, and moves the
 * position and line count on to the next. The writer quotes just the fields that the reader would
 * otherwise split or alter.
 */
#include "DelimitedText.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr char kQuote = '"';
} // namespace

DelimitedTextReader::DelimitedTextReader(std::string_view text, char delimiter) : m_text(text), m_delimiter(delimiter)
{
    if (m_text.starts_with(kByteOrderMark))
        m_pos = kByteOrderMark.size();
}

// The end of the text counts as a line end, but a lone carriage return does not: it stays part of
// an unquoted field.
bool DelimitedTextReader::AtLineEnd() const
{
    return m_pos >= m_text.size() || m_text[m_pos] == '\n' || (m_text[m_pos] == '\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\n');
}

void DelimitedTextReader::SkipLineEnd()
{
    if (m_pos < m_text.size() && m_text[m_pos] == '\r')
        ++m_pos;
    if (m_pos < m_text.size() && m_text[m_pos] == '\n') {
        ++m_pos;
        ++m_line;
    }
}

// Returns true for a malformed record as well, so check record.valid. A blank line gives one empty
// field, and a delimiter at the line's end adds an empty last field.
bool DelimitedTextReader::Next(DelimitedRecord& record)
{
    if (m_pos >= m_text.size())
        return false;
    record.fields.clear();
    record.line = m_line;
    record.valid = true;
    const char* const data = m_text.data();
    const std::size_t size = m_text.size();
    for (;;) {
        std::string& field = record.fields.emplace_back();
        if (m_pos < size && data[m_pos] == kQuote) {
            ++m_pos;
            for (;;) {
                const char* quote = static_cast<const char*>(std::memchr(data + m_pos, kQuote, size - m_pos));
                // An unclosed quote takes the whole rest of the text into this field, so no
                // further record follows.
                if (!quote) {
                    // Open to the end of the text.
                    field.append(data + m_pos, size - m_pos);
                    m_line += static_cast<int>(std::count(data + m_pos, data + size, '\n'));
                    m_pos = size;
                    record.valid = false;
                    return true;
                }
                const std::size_t end = static_cast<std::size_t>(quote - data);
                field.append(data + m_pos, end - m_pos);
                m_line += static_cast<int>(std::count(data + m_pos, quote, '\n'));
                m_pos = end + 1;
                // A doubled quote stands for one: "a""b" is read as a, then a quote, then b, and
                // ends at the last quote.
                if (m_pos < size && data[m_pos] == kQuote) {
                    field.push_back(kQuote);
                    ++m_pos;
                    continue;
                }
                break;
            }
            if (!AtLineEnd() && data[m_pos] != m_delimiter) {
                // Text after the closing quote: the record is bad; skip to its line end.
                record.valid = false;
                while (!AtLineEnd())
                    ++m_pos;
            }
        } else {
            std::size_t end = m_pos;
            while (end < size && data[end] != m_delimiter && data[end] != '\n')
                ++end;
            std::size_t fieldEnd = end;
            // Leaves the carriage return of a CR LF pair out of the field, and the position on it
            // for SkipLineEnd.
            if (fieldEnd > m_pos && data[fieldEnd - 1] == '\r' && fieldEnd < size && data[fieldEnd] == '\n')
                --fieldEnd;
            field.assign(data + m_pos, fieldEnd - m_pos);
            m_pos = fieldEnd;
        }
        if (AtLineEnd()) {
            SkipLineEnd();
            return true;
        }
        ++m_pos; // the delimiter
    }
}

bool DelimitedTextWriter::NeedsQuotes(std::string_view field) const
{
    // A carriage return needs quotes too: at the end of the last field it would be read back as
    // part of the line end.
    return std::any_of(field.begin(), field.end(),
                       [this](char c) { return c == m_delimiter || c == kQuote || c == '\r' || c == '\n'; });
}

// Adds one record to out, ended by a line feed. With a comma as delimiter, the fields a,b and c
// become "a,b",c.
void DelimitedTextWriter::Append(std::string& out, const std::vector<std::string_view>& fields) const
{
    bool first = true;
    for (std::string_view field : fields) {
        if (!first)
            out.push_back(m_delimiter);
        first = false;
        if (!NeedsQuotes(field)) {
            out.append(field);
            continue;
        }
        out.push_back(kQuote);
        for (char c : field) {
            if (c == kQuote)
                out.push_back(kQuote);
            out.push_back(c);
        }
        out.push_back(kQuote);
    }
    out.push_back('\n');
}
