#pragma once

// Delimiter-separated text as RFC 4180 has it, with a tab or a comma between
// fields: a field that holds the delimiter, a quote or a line break is
// enclosed in quotes and its quotes are doubled; records end with CRLF or LF.
// The reader is lenient where the rules leave no doubt (a quote inside an
// unquoted field is kept as text, the last record may lack its line end) and
// strict where they do: text after a closing quote, or a quote left open at
// the end, makes the record bad.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct DelimitedRecord {
    std::vector<std::string> fields;
    int line = 0;       // the line the record starts on, from 1
    bool valid = true;  // false: broken quoting; fields then hold what was read
};

class DelimitedTextReader {
public:
    // text must outlive the reader. A UTF-8 byte order mark at its start is skipped.
    DelimitedTextReader(std::string_view text, char delimiter);

    // The next record, or false at the end of the text. An empty line is a
    // record of one empty field.
    bool Next(DelimitedRecord& record);

    // Bytes consumed so far, for progress.
    std::size_t Position() const { return m_pos; }
    std::size_t Size() const { return m_text.size(); }

private:
    bool AtLineEnd() const;
    void SkipLineEnd();

    std::string_view m_text;
    char m_delimiter;
    std::size_t m_pos = 0;
    int m_line = 1;
};

class DelimitedTextWriter {
public:
    explicit DelimitedTextWriter(char delimiter) : m_delimiter(delimiter) {}

    // Appends one record, ended with LF, to out.
    void Append(std::string& out, const std::vector<std::string_view>& fields) const;

private:
    bool NeedsQuotes(std::string_view field) const;

    char m_delimiter;
};
