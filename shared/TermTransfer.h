#pragma once

// Terms to and from UTF-8 TSV or CSV files (word, translation), for
// exchanging a dictionary with other programs (Anki's plain-text import
// takes the TSV: front, back).
//
// The export writes one header line, "#columns:English<sep>Russian", which
// Anki reads as the names of its columns; the import skips that line when it
// is the file's first and takes every other line as data. Importing is two
// steps so that the slow one can run away from the interface and a cancel
// changes nothing: ParseTermText reads the file's text into rows, touching
// no dictionary; ApplyImport puts the rows into the term map.
#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/MapStringToString.h"
#include "core/String.h"

enum class TransferFormat { tsv, csv };

// CSV for a name ending in ".csv" (any case), TSV for every other.
TransferFormat FormatForPath(std::string_view path);

// The terms in the order given, header first.
std::string ExportTerms(const std::vector<std::pair<CString, CString>>& terms, TransferFormat format);

struct ParsedTerms {
    std::vector<std::pair<CString, CString>> rows; // in file order
    std::vector<int> badLines;                     // lines of records that are not a word and a translation
    bool cancelled = false;
};

// Reads text; blank lines are passed over. Checks cancel between records and
// reports progress in thousandths of the text read, each step once.
ParsedTerms ParseTermText(std::string_view text, TransferFormat format, const std::atomic<bool>* cancel = nullptr,
                          const std::function<void(int permille)>& progress = {});

// What becomes of a word the dictionary already holds.
enum class ExistingTerm { keep, replace };

struct ImportSummary {
    int added = 0;
    int replaced = 0;
    int skipped = 0;           // rows of words already there, kept as they were
    std::vector<int> badLines;
    bool ChangedTerms() const { return added > 0 || replaced > 0; }
};

// Puts the rows into terms in file order; a word met twice counts as there
// the second time.
ImportSummary ApplyImport(const ParsedTerms& parsed, CMapStringToString& terms, ExistingTerm existing);
