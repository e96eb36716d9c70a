#pragma once

// Writes a dictd dictionary in the real format for tests: "<base>.index"
// with base 64 offsets, sorted as dictfmt sorts (letters, digits and blanks
// only, case ignored), and "<base>.dict.dz", a dictzip file whose chunks hold
// chunkLength bytes of text each.
#include <QString>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace test {

struct DictdEntry {
    std::string headword;
    std::string article;
};

struct DictdImage {
    std::string text; // the uncompressed text; empty when writing failed
    // Each headword with its article's offset and length in text, in index order.
    std::vector<std::pair<std::string, std::pair<std::size_t, std::size_t>>> articles;
};

DictdImage WriteDictdDictionary(const QString& base, std::vector<DictdEntry> entries, unsigned chunkLength = 58315);

} // namespace test
