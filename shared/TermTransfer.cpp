/*
 * Turns term pairs into delimited text and back. ParseTermText checks each record and sorts it
 * into rows or bad lines without needing a dictionary; ApplyImport then takes that result and
 * changes the map, counting what happened to each row. Export and import share one header
 * definition, so the line written is exactly the line recognised.
 */
#include "TermTransfer.h"

#include <algorithm>
#include <cctype>

#include "DelimitedText.h"

namespace {

char DelimiterOf(TransferFormat format)
{
    return format == TransferFormat::csv ? ',' : '\t';
}

// The same two names in either format; only the delimiter differs.
const std::vector<std::string>& HeaderFields()
{
    static const std::vector<std::string> fields{"#columns:English", "Russian"};
    return fields;
}

// Checks the lead byte, the continuation bytes and then the decoded code point. For D0 9F the lead
// gives 0x10 and the second byte 0x1F, so cp is (0x10 << 6) | 0x1F = 0x41F, which is valid.
bool IsValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int follow;
        // The smallest code point that needs this many bytes; anything below it is an overlong
        // form, such as C0 80 for zero.
        unsigned min;
        unsigned cp;
        if ((c & 0xE0) == 0xC0) {
            follow = 1, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            follow = 2, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            follow = 3, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        // i + follow is the index of the sequence's last byte, so a sequence cut off by the end of
        // the text is refused before it is read.
        if (i + follow >= n)
            return false;
        for (int k = 1; k <= follow; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Also refuses the surrogates, which UTF-8 may not carry: ED A0 80 decodes to 0xD800.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += follow + 1;
    }
    return true;
}

} // namespace

TransferFormat FormatForPath(std::string_view path)
{
    constexpr std::string_view csv = ".csv";
    if (path.size() < csv.size())
        return TransferFormat::tsv;
    const std::string_view tail = path.substr(path.size() - csv.size());
    const bool isCsv = std::equal(tail.begin(), tail.end(), csv.begin(),
                                  [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    return isCsv ? TransferFormat::csv : TransferFormat::tsv;
}

std::string ExportTerms(const std::vector<std::pair<CString, CString>>& terms, TransferFormat format)
{
    const DelimitedTextWriter writer(DelimiterOf(format));
    std::string out;
    // An estimate to save reallocations, not a limit: 32 bytes for the header, 2 per row for the
    // delimiter and line end, and a sixteenth more for quoting.
    std::size_t bytes = 32;
    for (const auto& [term, translation] : terms)
        bytes += term.size() + translation.size() + 2;
    out.reserve(bytes + bytes / 16);
    const std::vector<std::string>& header = HeaderFields();
    writer.Append(out, {header[0], header[1]});
    for (const auto& [term, translation] : terms)
        writer.Append(out, {term, translation});
    return out;
}

ParsedTerms ParseTermText(std::string_view text, TransferFormat format, const std::atomic<bool>* cancel,
                          const std::function<void(int)>& progress)
{
    ParsedTerms parsed;
    DelimitedTextReader reader(text, DelimiterOf(format));
    const std::vector<std::string>& header = HeaderFields();
    // At least 1, so the progress division below cannot divide by zero.
    const std::size_t size = std::max<std::size_t>(reader.Size(), 1);
    // Starts below every real value, so a first progress of 0 is reported too.
    int reported = -1;
    DelimitedRecord record;
    bool first = true;
    while (reader.Next(record)) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            parsed.cancelled = true;
            // A cancelled parse hands back no partial result that could be imported by mistake.
            parsed.rows.clear();
            parsed.badLines.clear();
            return parsed;
        }
        if (progress) {
            // Position 2500 of 10000 gives 250.
            const int permille = static_cast<int>(reader.Position() * 1000 / size);
            if (permille != reported)
                progress(reported = permille);
        }
        // Only the very first record can be the header. The same line further down, even after a
        // leading blank line, is taken as a term.
        const bool isHeader = first && record.valid && record.fields == header;
        first = false;
        // A blank line arrives as one empty field; it is passed over and not counted as bad.
        if (isHeader || (record.valid && record.fields.size() == 1 && record.fields[0].empty()))
            continue;
        if (!record.valid || record.fields.size() != 2 || record.fields[0].empty() || record.fields[1].empty()
            || !IsValidUtf8(record.fields[0]) || !IsValidUtf8(record.fields[1])) {
            parsed.badLines.push_back(record.line);
            continue;
        }
        parsed.rows.emplace_back(std::move(record.fields[0]), std::move(record.fields[1]));
    }
    return parsed;
}

ImportSummary ApplyImport(const ParsedTerms& parsed, CMapStringToString& terms, ExistingTerm existing)
{
    ImportSummary summary;
    summary.badLines = parsed.badLines;
    terms.InitHashTable(static_cast<UINT>(terms.GetCount() + parsed.rows.size()));
    for (const auto& [term, translation] : parsed.rows) {
        // Looked up per row, so earlier rows count. With "apple" twice and not yet in the map,
        // keep gives one added and one skipped, and the first translation stays; replace gives one
        // added and one replaced, and the last one stays.
        const bool there = terms.Find(term).has_value();
        if (there && existing == ExistingTerm::keep) {
            ++summary.skipped;
            continue;
        }
        terms.SetAt(term, translation);
        ++(there ? summary.replaced : summary.added);
    }
    return summary;
}
