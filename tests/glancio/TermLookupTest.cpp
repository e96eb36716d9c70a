/*
 * Checks how copied text is matched to a dictionary term: as the exact key, with surrounding
 * punctuation and spaces removed, with case ignored, or by its English stem. The table rows run
 * against a small dictionary with spellings that collide once case is ignored, and compare both
 * the term found and the rule that found it. Other tests change the dictionary behind a lookup,
 * which learns of it through Added or Rebuild, or search without a working stemmer.
 */
#include "EnglishStemmer.h"
#include "TermLookup.h"

#include <QTest>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// One dictionary for every row; the stemmer is loaded once for the suite.
class TermLookupTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_stemmer = new EnglishStemmer;
        // Loading ends some time after construction, so the suite waits up to 20 seconds for it;
        // before that, the stem rows could fail for want of a dictionary.
        ASSERT_TRUE(QTest::qWaitFor([] { return s_stemmer->IsLoaded(); }, 20000));
    }
    static void TearDownTestSuite()
    {
        delete s_stemmer;
        s_stemmer = nullptr;
    }

    // Fills a new map for each test, so one may change its terms without affecting the next. The
    // translations don't matter here, since a match reports only the term and the rule.
    TermLookupTest()
    {
        for (const char* term : {"Apple", "Apple,", "ice cream", "Cat", "house", "Run", "iPhone", "IPHONE", "nato",
                                 "NATO", "Nato", "Яблоко", "Éclair"})
            m_terms[term] = "перевод";
    }

    CMapStringToString m_terms;
    static EnglishStemmer* s_stemmer;
};

EnglishStemmer* TermLookupTest::s_stemmer = nullptr;

struct FindCase {
    const char* name;
    const char* copied;
    std::optional<TermMatch> match;
    friend void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }
};

class TermLookupFind : public TermLookupTest, public testing::WithParamInterface<FindCase> {};

TEST_P(TermLookupFind, FindsTheTermAsWritten)
{
    const TermLookup lookup(m_terms, s_stemmer);
    const std::optional<TermMatch> found = lookup.Find(GetParam().copied);
    // Stops the test on a mismatch, so below this line a found term also means an expected one,
    // and reading it through the optional is valid.
    ASSERT_EQ(found.has_value(), GetParam().match.has_value()) << (found ? found->term : "nothing");
    if (found) {
        EXPECT_EQ(found->term, GetParam().match->term);
        // Comparing names instead of enum values makes a failure print readable rules.
        EXPECT_STREQ(LookupRuleName(found->rule), LookupRuleName(GetParam().match->rule));
    }
}

const auto exact = LookupRule::exact;
const auto cleaned = LookupRule::cleaned;
const auto folded = LookupRule::caseFolded;
const auto stem = LookupRule::stem;

// The key rule drops the line break and capitalises a Latin first letter, so "apple\n" is an exact
// match for "Apple". For the same reason "ice cream" counts as caseFolded: its key would be "Ice
// cream", which isn't stored. Among terms differing only in case, one that starts with a capital
// wins, so "iphone" gives "IPHONE", not "iPhone"; "NATO" and "Nato" both qualify, and collation
// order picks "Nato". "running" finds nothing although "Run" is stored.
INSTANTIATE_TEST_SUITE_P(Rules, TermLookupFind, testing::Values(
    FindCase{"keyRule", "apple\n", TermMatch{"Apple", exact}},
    FindCase{"exactKeyWinsOverCleaning", "apple,", TermMatch{"Apple,", exact}},
    FindCase{"trailingFullStop", "Apple.", TermMatch{"Apple", cleaned}},
    FindCase{"brackets", "(apple)", TermMatch{"Apple", cleaned}},
    FindCase{"guillemets", "«Apple»", TermMatch{"Apple", cleaned}},
    FindCase{"dashes", "—apple—", TermMatch{"Apple", cleaned}},
    FindCase{"quotesAndSpaces", " \"apple\" \n", TermMatch{"Apple", cleaned}},
    FindCase{"upperCase", "APPLE", TermMatch{"Apple", folded}},
    FindCase{"phraseStoredLowerCase", "ice cream", TermMatch{"ice cream", folded}},
    FindCase{"phraseTitleCase", "Ice Cream", TermMatch{"ice cream", folded}},
    FindCase{"cleanedThenFolded", "ICE CREAM!", TermMatch{"ice cream", folded}},
    FindCase{"cyrillicCase", "ЯБЛОКО", TermMatch{"Яблоко", folded}},
    FindCase{"caseOfATermStoredInUtf16", "ÉCLAIR", TermMatch{"Éclair", folded}},
    FindCase{"keyFormWinsATie", "iphone", TermMatch{"IPHONE", folded}},
    FindCase{"collationOrderBreaksATie", "nAtO", TermMatch{"Nato", folded}},
    FindCase{"plural", "apples", TermMatch{"Apple", stem}},
    FindCase{"pluralCapitalised", "Cats", TermMatch{"Cat", stem}},
    FindCase{"pluralCleanedStemFolded", "Houses.", TermMatch{"house", stem}},
    FindCase{"wordOfItsOwnStaysAsItIs", "running", std::nullopt},
    FindCase{"phraseHasNoStems", "ice creams", std::nullopt},
    FindCase{"unknown", "pear", std::nullopt},
    FindCase{"punctuationOnly", "...", std::nullopt},
    FindCase{"whiteSpaceOnly", " \t\n", std::nullopt}),
    [](const testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

TEST(TermLookupCleaned, OffersTheCleanedForm)
{
    EXPECT_EQ(TermLookup::Cleaned("apple,"), "Apple");
    EXPECT_EQ(TermLookup::Cleaned("«apple»\n"), "Apple");
    EXPECT_EQ(TermLookup::Cleaned(" (ice cream) "), "Ice cream");
    EXPECT_EQ(TermLookup::Cleaned("don't"), "Don't");
    // The Cyrillic first letter stays small: only Latin ones are capitalised in these results.
    EXPECT_EQ(TermLookup::Cleaned("яблоко."), "яблоко");
    // Nothing but punctuation: the plain key.
    EXPECT_EQ(TermLookup::Cleaned("..."), "...");
}

TEST_F(TermLookupTest, AddsAndRebuildsKeepTheFoldedIndexCurrent)
{
    TermLookup lookup(m_terms, s_stemmer);
    m_terms["iPod"] = "плеер";
    // The term is already in the map at this point; Added only brings the index up to date.
    lookup.Added("iPod");
    EXPECT_EQ(lookup.Find("IPOD"), (TermMatch{"iPod", LookupRule::caseFolded}));

    // A change the lookup was not told of is seen after a rebuild.
    m_terms.RemoveKey("iPhone");
    // Both old spellings go, so a stale index would show itself by still answering with one of
    // them.
    m_terms.RemoveKey("IPHONE");
    m_terms["IPhone"] = "телефон";
    lookup.Rebuild();
    EXPECT_EQ(lookup.Find("iphone"), (TermMatch{"IPhone", LookupRule::caseFolded}));
}

TEST(TermLookupLarge, TheFoldedIndexOfALargeDictionaryHoldsTheTermsOfEveryPart)
{
    // Large enough to be indexed in parts; terms that fold alike lie in
    // different parts, and the key form still wins.
    CMapStringToString terms;
    terms["nASA"] = "первый";
    for (int i = 0; i < 800000; ++i)
        terms[CString("Term") + std::to_string(i)] = "";
    terms["iPhone"] = "телефон";
    terms["NaSA"] = "последний";
    TermLookup lookup(terms);
    EXPECT_EQ(lookup.Find("IPHONE"), (TermMatch{"iPhone", LookupRule::caseFolded}));
    // Both spellings are present, one added before the 800000 fillers and one after; the later one
    // wins for its capital first letter, not its position.
    EXPECT_EQ(lookup.Find("nasa"), (TermMatch{"NaSA", LookupRule::caseFolded}));
    terms.RemoveKey("NaSA");
    lookup.Rebuild();
    EXPECT_EQ(lookup.Find("nasa"), (TermMatch{"nASA", LookupRule::caseFolded}));
}

TEST_F(TermLookupTest, WithoutTheStemmerOrItsDictionaryNoStemIsTried)
{
    EXPECT_EQ(TermLookup(m_terms).Find("apples"), std::nullopt);

    // IsLoaded means that loading has ended, not that it succeeded. It turns true even for missing
    // files, so waiting for it doesn't hang, and Stems then returns nothing.
    const EnglishStemmer missing("/nonexistent/en_US.aff", "/nonexistent/en_US.dic");
    ASSERT_TRUE(QTest::qWaitFor([&] { return missing.IsLoaded(); }, 20000));
    EXPECT_TRUE(missing.Stems("apples").empty());
    EXPECT_EQ(TermLookup(m_terms, &missing).Find("apples"), std::nullopt);
}

} // namespace
