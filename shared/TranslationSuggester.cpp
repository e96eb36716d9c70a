/*
 * Builds a list of dictionaries from the setting or the folder, keeps those that open, and asks
 * them for a word's article. Suggest passes each article it finds to FirstSense, which cuts it
 * down to one plain line. The order of the list is the order of preference.
 */
#include "TranslationSuggester.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace {

const QString kIndexSuffix = QStringLiteral(".index");


QStringList DictionaryBases(const std::optional<CString>& setting, const QString& folder)
{
    QStringList bases;
    // No setting and an empty setting differ: the first searches the folder, the second falls
    // through to the split, which yields no entries.
    if (!setting) {
        const QStringList indexes = QDir(folder).entryList({QStringLiteral("*eng-rus*") + kIndexSuffix}, QDir::Files, QDir::Name);
        // The base is the path without its extension: "freedict-eng-rus.index" gives folder +
        // "/freedict-eng-rus".
        for (const QString& index : indexes)
            bases << folder + '/' + index.chopped(kIndexSuffix.size());
        return bases;
    }
    for (const QString& entry : QString::fromStdString(*setting).split(';', Qt::SkipEmptyParts)) {
        const QString name = entry.trimmed();
        if (name.isEmpty())
            continue;
        bases << (QFileInfo(name).isAbsolute() ? name : folder + '/' + name);
    }
    return bases;
}

} // namespace

TranslationSuggester::TranslationSuggester(const std::optional<CString>& setting, const QString& folder)
{
    for (const QString& base : DictionaryBases(setting, folder)) {
        auto dictionary = std::make_unique<DictdDictionary>(base);
        // A name that cannot be opened is dropped silently, so a wrong entry in the setting does
        // not stop the others.
        if (dictionary->IsOpen())
            m_dictionaries.push_back(std::move(dictionary));
    }
}

TranslationSuggester::~TranslationSuggester() = default;

std::optional<CString> TranslationSuggester::Suggest(const std::vector<CString>& candidates)
{
    for (const CString& word : candidates)
        for (const auto& dictionary : m_dictionaries)
            if (const auto article = dictionary->Article(word)) {
                CString sense = FirstSense(*article);
                // An article without a usable sense does not end the search; the next dictionary,
                // then the next candidate, is tried.
                if (!sense.empty())
                    return sense;
            }
    return std::nullopt;
}

CString TranslationSuggester::FirstSense(std::string_view article)
{
    static const QRegularExpression pronunciation(QStringLiteral(R"(^(\[[^\]]*\]|/[^/]*/)\s*)"));
    // The group repeats, so nested numbers such as "1. 2) " go in one step.
    static const QRegularExpression senseNumber(QStringLiteral(R"(^(\d+\s*[.)>]\s*)+)"));
    static const QRegularExpression spaces(QStringLiteral(R"(\s+)"));
    QStringList lines = QString::fromUtf8(article.data(), static_cast<qsizetype>(article.size())).split('\n');
    if (!lines.isEmpty())
        lines.removeFirst(); // the headword, often with its pronunciation
    for (QString line : lines) {
        line = line.trimmed();
        // The pronunciation goes first because both patterns match only at the start of the line:
        // in "[x] 1. word" the number is reached only once "[x] " is gone.
        line.remove(pronunciation);
        line.remove(senseNumber);
        line = line.replace(spaces, QStringLiteral(" ")).trimmed();
        // A line that held nothing but a pronunciation or a number is empty by now, so the sense
        // is looked for on the next one.
        if (line.isEmpty())
            continue;
        // Counted and cut in whole code points, so a character that takes two UTF-16 units is
        // never split. The cut may end on a space, hence the second trim.
        const QList<uint> characters = line.toUcs4();
        if (characters.size() > kLongest)
            line = QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), kLongest).trimmed();
        return line.toStdString();
    }
    return {};
}
