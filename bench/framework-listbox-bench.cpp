// The owner-drawn list box at 100,000 and 1,000,000 items (offscreen):
// filling it one add at a time with every item measured as a term list
// measures it, one search keystroke, one page paint; beside them the floor
// of the fill: measuring every translation once (QFontMetrics, word wrap)
// plus sorting the terms by their QCollator sort keys.
#include <QApplication>
#include <QCollator>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <unordered_map>

#include "window/OwnerDrawListBox.h"

namespace {

struct Term {
    CString english;
    CString russian;
};

// The fixed seed gives the same terms in every run. Nothing removes duplicates, so a term may
// occur twice with different translations.
std::vector<Term> makeTerms(int n)
{
    std::mt19937 rng(42);
    // 30 letters, matching the index range 0 to 29 used in word.
    const char16_t* cyrillic = u"абвгдежзийклмнопрстуфхцчшщыэюя";
    auto word = [&](int lo, int hi, bool russian) {
        std::uniform_int_distribution<int> len(lo, hi);
        std::uniform_int_distribution<int> letter(0, russian ? 29 : 25);
        QString w;
        for (int i = len(rng); i > 0; --i)
            w += russian ? QChar(cyrillic[letter(rng)]) : QChar('a' + letter(rng));
        return w;
    };
    std::vector<Term> terms;
    terms.reserve(n);
    std::uniform_int_distribution<int> words(1, 12);
    for (int i = 0; i < n; ++i) {
        QString ru;
        for (int k = words(rng); k > 0; --k)
            ru += word(2, 10, true) + u' ';
        // Each word brought a space after it; trimming removes the last one.
        terms.push_back({word(3, 12, false).toStdString(), ru.trimmed().toStdString()});
    }
    return terms;
}

// Generates each size once. References into an unordered_map survive rehashing, so callers may
// keep theirs while other sizes are added.
const std::vector<Term>& terms(int n)
{
    static std::unordered_map<int, std::vector<Term>> cache;
    auto& t = cache[n];
    if (t.empty())
        t = makeTerms(n);
    return t;
}

// Measures and draws as the editor's term list does: the term on one line,
// the translation word-wrapped beneath it.
class TermHandler : public OwnerDrawHandler {
public:
    // Both pointers are borrowed: the list and the translations must outlive every call to the
    // handler.
    TermHandler(OwnerDrawListBox* list, const std::unordered_map<CString, CString>* translations)
        : m_list(list), m_translations(translations)
    {
        m_font.CreateFont(-14, 0, 0, 0, 600, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        CDC dc;
        dc.AttachWindow(list);
        dc.SelectObject(&m_font);
        TEXTMETRIC tm{};
        dc.GetTextMetrics(&tm);
        // The height of the term's line, taken once here, since both measuring and drawing need it
        // for each item.
        m_lineHeight = tm.tmHeight;
    }
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override
    {
        // The translation is found through the item's text, so the text must already be in the
        // list when the item is measured.
        const CString& translation = lookup(m_list->text(static_cast<int>(mis->itemID)));
        CDC dc;
        dc.AttachWindow(m_list);
        CRect r(0, 0, m_list->viewport()->width() - 10, 0);
        // DT_CALCRECT draws nothing; it extends the rectangle's bottom to fit the wrapped text.
        // The context still has its starting font, not m_font, which is only for the term.
        dc.DrawText(translation, &r, DT_CALCRECT | DT_WORDBREAK);
        // Adds to the height passed in: a 16-pixel line above a 48-pixel translation adds 64.
        mis->itemHeight += m_lineHeight + r.Height();
    }
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        CDC* dc = CDC::FromHandle(dis->hDC);
        const CString text = m_list->text(static_cast<int>(dis->itemID));
        CFont* old = dc->SelectObject(&m_font);
        dc->SetTextColor(dis->itemState & ODS_SELECTED ? RGB(0, 0, 250) : RGB(0, 0, 0));
        dc->TextOut(dis->rcItem.left + 10, dis->rcItem.top, text);
        // Back to the context's own font, so that the translation is not drawn in the term's bold
        // one.
        dc->SelectObject(old);
        // 0 is black, so the selection's blue reaches only the term.
        dc->SetTextColor(0);
        CRect r(dis->rcItem.left + 15, dis->rcItem.top + m_lineHeight + 2, dis->rcItem.right - 15,
                dis->rcItem.bottom);
        dc->DrawText(lookup(text), &r, DT_WORDBREAK);
    }

private:
    const CString& lookup(const CString& key) const
    {
        // The function returns a reference, so a missing key needs an empty string that outlives
        // the call.
        static const CString none;
        const auto it = m_translations->find(key);
        return it == m_translations->end() ? none : it->second;
    }
    OwnerDrawListBox* m_list;
    const std::unordered_map<CString, CString>* m_translations;
    CFont m_font;
    int m_lineHeight = 0;
};

// Owns a list with everything its handler needs. The handler keeps the address of translations, so
// a FilledList must stay where it was built.
struct FilledList {
    explicit FilledList(int n)
    {
        // For a duplicate term the last translation wins, while fill still adds both items to the
        // list.
        for (const Term& t : terms(n))
            translations[t.english] = t.russian;
        list = std::make_unique<OwnerDrawListBox>();
        // The size comes before any item, because the viewport's width decides where translations
        // wrap and so how high the items are.
        list->resize(488, 290);
        list->setSorted(true);
        handler = std::make_unique<TermHandler>(list.get(), &translations);
        // Set while the list is still empty, so the handler is in place for every add in fill.
        list->setOwnerDrawHandler(handler.get());
    }
    void fill(int n)
    {
        for (const Term& t : terms(n))
            list->addString(t.english);
    }
    std::unordered_map<CString, CString> translations;
    std::unique_ptr<OwnerDrawListBox> list;
    std::unique_ptr<TermHandler> handler;
};

// One shown list per size, shared by the refill, search and paint benchmarks; scroll position and
// selection carry over from one to the next.
FilledList& filled(int n)
{
    static std::unordered_map<int, std::unique_ptr<FilledList>> cache;
    auto& f = cache[n];
    if (!f) {
        f = std::make_unique<FilledList>(n);
        f->fill(n);
        f->list->show();
    }
    return *f;
}

void BM_Fill(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    // Generates the terms ahead of the loop, so that only the cached ones are used inside it.
    terms(n);
    for (auto _ : state) {
        // Building the translation map, the list and the handler is timed along with the fill, and
        // so is destroying them.
        FilledList f(n);
        f.fill(n);
        benchmark::DoNotOptimize(f.list->count());
    }
}

// A refill while the list is on screen (after the settings change).
void BM_RefillShown(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    FilledList& f = filled(n);
    for (auto _ : state) {
        f.list->resetContent();
        f.fill(n);
        // Handling pending events and updating inside the loop keeps work put off until after the
        // adds in the figure.
        QCoreApplication::processEvents();
        f.list->updateNow();
    }
}

// The list's own share: sorted adds without an owner measuring them.
void BM_FillUnmeasured(benchmark::State& state)
{
    // With no handler set, the distance from BM_Fill shows what measuring and the handler's setup
    // cost.
    const int n = static_cast<int>(state.range(0));
    const auto& t = terms(n);
    for (auto _ : state) {
        OwnerDrawListBox list;
        list.setSorted(true);
        for (const Term& term : t)
            list.addString(term.english);
        benchmark::DoNotOptimize(list.count());
    }
}

void BM_FillFloor(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto& t = terms(n);
    OwnerDrawListBox probe;
    probe.resize(488, 290);
    for (auto _ : state) {
        // Measuring in the font a window's context starts with, as the fill does.
        CDC dc;
        dc.AttachWindow(&probe);
        const QFont font = dc.GetCurrentFont()->qFont();
        const QFontMetrics fm(font, &probe);
        // The same width as in MeasureItem; the height is only a bound large enough not to matter.
        const QRect area(0, 0, probe.viewport()->width() - 10, 100000);
        // Summed and handed to DoNotOptimize, so the measuring cannot be dropped as unused.
        long long total = 0;
        for (const Term& term : t)
            total += fm.boundingRect(area, Qt::TextWordWrap, QString::fromStdString(term.russian)).height();
        QCollator collator{QLocale(QLocale::English, QLocale::UnitedStates)};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Each term is collated once into a key; the sort then compares finished keys instead of
        // collating both strings at every comparison.
        std::vector<QCollatorSortKey> keys;
        keys.reserve(t.size());
        for (const Term& term : t)
            keys.push_back(collator.sortKey(QString::fromStdString(term.english)));
        std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.compare(b) < 0; });
        benchmark::DoNotOptimize(total);
    }
}

// One translation measured per iteration: DrawText with DT_CALCRECT in a
// window's context, against QFontMetrics::boundingRect with word wrap.
void BM_MeasureDrawText(benchmark::State& state)
{
    const auto& t = terms(100000);
    OwnerDrawListBox probe;
    probe.resize(488, 290);
    size_t i = 0;
    for (auto _ : state) {
        // A new context for every translation, as MeasureItem makes one for every item, so its
        // setup is part of the figure.
        CDC dc;
        dc.AttachWindow(&probe);
        // The same 468 pixels as in BM_MeasureBoundingRect, so both wrap the text at one width.
        CRect r(0, 0, 468, 0);
        benchmark::DoNotOptimize(dc.DrawText(t[i++ % t.size()].russian, &r, DT_CALCRECT | DT_WORDBREAK));
    }
}

void BM_MeasureBoundingRect(benchmark::State& state)
{
    const auto& t = terms(100000);
    OwnerDrawListBox probe;
    probe.resize(488, 290);
    CDC dc;
    dc.AttachWindow(&probe);
    // Made once outside the loop; only the conversion from UTF-8 and the measuring itself are
    // timed.
    const QFontMetrics fm(dc.GetCurrentFont()->qFont(), &probe);
    size_t i = 0;
    for (auto _ : state) {
        // The index wraps around, so any number of iterations walks through the terms in the same
        // order.
        const QString s = QString::fromStdString(t[i++ % t.size()].russian);
        benchmark::DoNotOptimize(fm.boundingRect(QRect(0, 0, 468, 100000), Qt::TextWordWrap, s).height());
    }
}

void BM_FindKeystroke(benchmark::State& state)
{
    FilledList& f = filled(static_cast<int>(state.range(0)));
    const auto& t = terms(static_cast<int>(state.range(0)));
    std::mt19937 rng(7);
    std::uniform_int_distribution<size_t> pick(0, t.size() - 1);
    for (auto _ : state) {
        // Taken from a term in the list, so there is a match to find. Terms are at least three
        // Latin letters long, so the cut never splits a UTF-8 character.
        const CString prefix = t[pick(rng)].english.substr(0, 3);
        const int found = f.list->findString(0, prefix);
        // Scrolling to the match and selecting it belong to the keystroke, so they are timed with
        // the search.
        f.list->setTopIndex(found);
        f.list->setCurSel(found);
        benchmark::DoNotOptimize(found);
    }
}

void BM_FindNothing(benchmark::State& state)
{
    // The prefix searched below is longer than the 12 letters a term can have, so no item matches
    // it.
    FilledList& f = filled(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(f.list->findString(0, "zzzzzzzzzzzzz"));
}

void BM_PaintPage(benchmark::State& state)
{
    FilledList& f = filled(static_cast<int>(state.range(0)));
    // Paints from the middle of the list, where the page is full of items.
    f.list->setTopIndex(f.list->count() / 2);
    for (auto _ : state) {
        // Marks the page as needing paint again; an update straight after the last one would have
        // nothing to do.
        f.list->invalidate();
        f.list->updateNow();
    }
}

} // namespace

// A single iteration, since one fill of this size is long enough to time and the library would
// otherwise choose the count itself.
BENCHMARK(BM_Fill)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefillShown)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillUnmeasured)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillFloor)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeasureDrawText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeasureBoundingRect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindKeystroke)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNothing)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintPage)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Has to happen before QApplication is constructed, which picks the platform then. A value
    // already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Warm the font engines' glyph caches, so that no figure pays for them.
    {
        FilledList warm(20000);
        warm.fill(20000);
    }
    // Runs after QApplication has taken its own options out of argv, leaving the benchmark flags.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
