// Speed of the term list with generated dictionaries of 100,000 and
// 1,000,000 terms (offscreen):
//   fill       opening the file to the filled list: the document reads the
//              file, the form's first update refills its list (reset, one add
//              per term in the map's order, each add measured and sorted in)
//   keystroke  one character typed into the search field: its handler finds
//              from item 0, scrolls and selects; then the list is painted
//   page       painting one page of the list after a jump to a far item
// beside the floor of the same run: loading the file, measuring every
// translation once with the same font (QFontMetrics, word wrap) and sorting
// the terms by their QCollator sort keys.
//
// Targets: fill at most 1.5x the floor; keystroke at most 10 ms; page at
// most 8 ms. The fill is also timed at a tenth of the size, so that its
// growth shows it stays O(n log n).
#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <QLineEdit>

#include "DictionaryDoc.h"
#include "DictionaryFile.h"
#include "DictionarySrchView.h"
#include "RegistrySettings.h"
#include "TermListBox.h"
#include "docview/FrameWnd.h"
#include "window/CommandIds.h"
#include "window/DC.h"
#include "window/OwnerDrawListBox.h"
#include "window/ResourcePath.h"

namespace {

QTemporaryDir& Home()
{
    static QTemporaryDir home;
    return home;
}

// The settings the list reads: the options key with a term font, and the Run key.
bool PrepareSettings()
{
    qputenv("XDG_CONFIG_HOME", Home().path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", Home().path().toUtf8());
    QDir().mkpath(Home().path() + "/personal-dictionary");
    QFile f(Home().path() + "/personal-dictionary/registry.reg");
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write("REGEDIT4\n\n[HKEY_CLASSES_ROOT\\Dictionary.Document\\Options]\n"
            "\"EnglishFontName\"=\"Liberation Sans\"\n"
            "\"EnglishFontHeight\"=dword:fffffff2\n"
            "\"EnglishFontColor\"=dword:00800000\n\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\n");
    return true;
}
const bool g_settingsReady = PrepareSettings();

} // namespace

CRegistrySettings theSettings;
HKL g_hklEnglish = 0x04090409;
HKL g_hklRussian = 0x04190419;

namespace {

// Words of Latin or Cyrillic letters; translations of 1 to 14 words, so that
// a part of them wraps.
CString Word(std::mt19937& rng, bool cyrillic)
{
    std::uniform_int_distribution<int> length(2, 10);
    std::uniform_int_distribution<int> letter(0, cyrillic ? 31 : 25);
    CString w;
    const int n = length(rng);
    for (int i = 0; i < n; ++i) {
        if (cyrillic) {
            const char16_t c = static_cast<char16_t>(u'а' + letter(rng));
            w += QString(QChar(c)).toStdString();
        } else {
            w += static_cast<char>('a' + letter(rng));
        }
    }
    return w;
}

CString MakeDictionary(const QString& path, int count)
{
    std::mt19937 rng(20261222u + static_cast<unsigned>(count));
    std::uniform_int_distribution<int> words(1, 14);
    CMapStringToString terms;
    terms.InitHashTable(static_cast<UINT>(count));
    while (terms.GetCount() < count) {
        CString term = Word(rng, false);
        if (rng() % 4 == 0)
            term[0] = static_cast<char>(term[0] - 'a' + 'A');
        if (rng() % 3 == 0)
            term += " " + Word(rng, false);
        CString translation;
        const int n = words(rng);
        for (int i = 0; i < n; ++i)
            translation += (i ? ", " : "") + Word(rng, true);
        terms.SetAt(term, translation);
    }
    SaveTermFile(path.toStdString(), terms);
    return path.toStdString();
}

double Ms(qint64 ns)
{
    return static_cast<double>(ns) / 1e6;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The editor's form on a document of its own, shown offscreen.
struct Form {
    Form()
    {
        doc.m_bAutoDelete = FALSE;
        view = new CDictionarySrchView;
        CCreateContext context;
        context.m_pCurrentDoc = &doc;
        view->Create(nullptr, AFX_IDW_PANE_FIRST, &context);
        view->GetSafeWidget()->show();
    }
    ~Form() { view->DestroyWindow(); }
    OwnerDrawListBox& box() const { return *qobject_cast<OwnerDrawListBox*>(view->m_termList.GetSafeWidget()); }
    QLineEdit& search() const { return *qobject_cast<QLineEdit*>(view->GetDlgItemWidget(IDC_SEARCH_WORD)); }

    CDictionaryDoc doc;
    CDictionarySrchView* view = nullptr;
};

// Open to filled list, as the editor opens a document into its view.
double TimeFill(const CString& path, Form& form)
{
    QElapsedTimer t;
    t.start();
    form.doc.OnOpenDocument(path);
    form.view->OnInitialUpdate();
    form.box().updateNow();
    return Ms(t.nsecsElapsed());
}

// Load, one word-wrapped measure per translation, sort keys and a sort.
double TimeFloor(const CString& path, const QWidget& window)
{
    QElapsedTimer t;
    t.start();
    CMapStringToString terms;
    LoadTermFile(path, terms);
    // The measuring context's font: the stock system font.
    const QFontMetrics metrics(CFont::FromHandle(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)))->qFont(), &window);
    const QRect width(0, 0, window.width() - 10, 1 << 20);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(static_cast<std::size_t>(terms.GetCount()));
    long long height = 0;
    for (const auto& [term, translation] : terms) {
        height += metrics.boundingRect(width, Qt::TextWordWrap, QString::fromStdString(translation)).height();
        keys.push_back(collator.sortKey(QString::fromStdString(term)));
    }
    std::sort(keys.begin(), keys.end(), [](const QCollatorSortKey& a, const QCollatorSortKey& b) { return a.compare(b) < 0; });
    const double ms = Ms(t.nsecsElapsed());
    if (height == 42)
        std::puts("");
    return ms;
}

// One character typed at the end of the search field, and the paint.
double TimeKeystroke(Form& form, QChar c)
{
    QElapsedTimer t;
    t.start();
    form.search().insert(QString(c));
    form.box().updateNow();
    return Ms(t.nsecsElapsed());
}

double TimePage(Form& form, int top)
{
    QElapsedTimer t;
    t.start();
    form.view->m_termList.SetTopIndex(top);
    form.box().updateNow();
    return Ms(t.nsecsElapsed());
}

void Run(int count, bool full)
{
    const QString path = Home().path() + QString("/terms-%1.dic").arg(count);
    const CString file = MakeDictionary(path, count);

    // The best of a few runs each, interleaved, against the noise of a shared machine.
    const int runs = count >= 1'000'000 ? 2 : 3;
    double fill = 1e300;
    double floor = 1e300;
    auto form = std::make_unique<Form>();
    for (int i = 0; i < runs; ++i) {
        if (i > 0)
            form = std::make_unique<Form>();
        fill = std::min(fill, TimeFill(file, *form));
        floor = std::min(floor, TimeFloor(file, *form->box().viewport()));
    }
    std::printf("%9d terms  fill %9.1f ms (%.2f us a term)  floor %9.1f ms  ratio %.2f (target <= 1.5)\n", count,
                fill, fill * 1000 / count, floor, fill / floor);
    std::fflush(stdout);
    if (!full)
        return;

    // Keystrokes: the first letters of terms from across the list, one at a
    // time, and a prefix no term has, which searches the whole list.
    std::mt19937 rng(7);
    std::vector<double> keys;
    for (int i = 0; i < 40; ++i) {
        const CString term = form->view->m_termList.GetTerm(static_cast<int>(rng() % static_cast<unsigned>(count)));
        form->search().clear();
        for (std::size_t n = 0; n < std::min<std::size_t>(term.size(), 4); ++n)
            keys.push_back(TimeKeystroke(*form, QChar(term[n])));
    }
    form->search().clear();
    for (char c : std::string("zzzzzz"))
        keys.push_back(TimeKeystroke(*form, QChar(c)));
    std::vector<double> pages;
    for (int i = 0; i < 60; ++i)
        pages.push_back(TimePage(*form, static_cast<int>(rng() % static_cast<unsigned>(count))));
    std::printf("%9d terms  keystroke median %.2f ms, worst %.2f ms (target <= 10)  page median %.2f ms, worst %.2f ms (target <= 8)\n",
                count, Median(keys), *std::max_element(keys.begin(), keys.end()), Median(pages),
                *std::max_element(pages.begin(), pages.end()));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    framework::setResourceRoot(":/dictionary");
    if (!g_settingsReady)
        return 2;
    std::vector<int> sizes = {10'000, 100'000, 1'000'000};
    if (argc > 1)
        sizes = {std::atoi(argv[1])};
    for (int n : sizes)
        Run(n, n >= 100'000 || argc > 1);
    return 0;
}
