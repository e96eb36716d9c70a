// Speed of the term list with generated dictionaries of 10,000, 100,000 and
// 1,000,000 terms (offscreen), beside a floor measured in the same run:
// reading the file and sorting its terms' keys with the same collation
// (QCollator, case-insensitive), nothing else.
//   start      opening the file to the first page painted: the document reads
//              the file, the form's first update refills its list
//   index      from the first page drawn to the search index ready (made on
//              a thread of its own meanwhile; the first search waits for it)
//   refill     the refill that follows the settings sheet's OK, to the first
//              page painted
//   find       one character typed: the search alone (LB_FINDSTRING)
//   keystroke  one character typed into the search field: find, scroll,
//              select and paint
//   page       painting one page of the list after a jump to a far item
//   memory     the resident size of this process with the filled list
// Targets: start and refill within 200 ms at 100,000 terms and 1 s at
// 1,000,000; find within 1 ms and keystroke within 5 ms at 1,000,000, worst
// case included; at most 200 MB resident at 1,000,000.
#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <QLineEdit>

#include "DictionaryDoc.h"
#include "GeneratedDictionary.h"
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

using bench::MakeDictionary;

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

// Open to the first page painted, as the editor opens a document into its
// view: the time of each step (reading the file, filling the list, painting).
struct Start {
    double load, fill, paint;
    // Resident growth of each step, MB.
    double loadMb, fillMb;
    double total() const { return load + fill + paint; }
};


Start TimeStart(const CString& path, Form& form)
{
    const double before = bench::ResidentMb();
    QElapsedTimer t;
    t.start();
    form.doc.OnOpenDocument(path);
    const qint64 loaded = t.nsecsElapsed();
    const double afterLoad = bench::ResidentMb();
    form.view->OnInitialUpdate();
    const qint64 filled = t.nsecsElapsed();
    form.box().updateNow();
    const qint64 painted = t.nsecsElapsed();
    return {Ms(loaded), Ms(filled - loaded), Ms(painted - filled), afterLoad - before, bench::ResidentMb() - afterLoad};
}

// The event loop's first turn and a search that waits for the index.
double TimeIndex(Form& form)
{
    QElapsedTimer t;
    t.start();
    QCoreApplication::processEvents();
    form.view->m_termList.SendMessage(LB_FINDSTRING, 0, reinterpret_cast<LPARAM>("a"));
    return Ms(t.nsecsElapsed());
}

// The settings sheet's OK: the frame asks the view to refill.
double TimeRefill(Form& form)
{
    QElapsedTimer t;
    t.start();
    form.view->RefillTermList();
    form.box().updateNow();
    const double ms = Ms(t.nsecsElapsed());
    QCoreApplication::processEvents();
    return ms;
}

// The search the next character would run, alone.
double TimeFind(Form& form, const CString& text)
{
    QElapsedTimer t;
    t.start();
    const LRESULT found = form.view->m_termList.SendMessage(LB_FINDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    const double ms = Ms(t.nsecsElapsed());
    if (found == -42)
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

    // Medians of a few runs each, interleaved, against the noise of a shared machine.
    const int runs = count >= 1'000'000 ? 5 : 7;
    std::vector<Start> starts;
    std::vector<double> indexes, refills, floors;
    auto form = std::make_unique<Form>();
    for (int i = 0; i < runs; ++i) {
        if (i > 0)
            form = std::make_unique<Form>();
        starts.push_back(TimeStart(file, *form));
        indexes.push_back(TimeIndex(*form));
        refills.push_back(TimeRefill(*form));
        floors.push_back(bench::ReadAndSortMs(file));
    }
    const Start first = starts.front();
    std::sort(starts.begin(), starts.end(), [](const Start& a, const Start& b) { return a.total() < b.total(); });
    const Start start = starts[starts.size() / 2];
    const double floor = Median(floors);
    const double refill = Median(refills);
    std::printf("%9d terms  start median %7.1f ms (%.2fx floor; load %.1f, fill %.1f, paint %.1f), best %.1f"
                "  refill median %7.1f ms (%.2fx), best %.1f  index %6.1f ms  floor median %7.1f ms"
                "  [median of %d; targets: 200 ms at 100,000, 1 s at 1,000,000]\n",
                count, start.total(), start.total() / floor, start.load, start.fill, start.paint, starts.front().total(),
                refill, refill / floor, *std::min_element(refills.begin(), refills.end()), Median(indexes), floor, runs);
    std::fflush(stdout);
    if (!full)
        return;

    // Keystrokes: the first letters of terms from across the list, one at a
    // time, and a prefix no term has.
    std::mt19937 rng(7);
    std::vector<double> finds;
    std::vector<double> keys;
    auto type = [&](QChar c) {
        finds.push_back(TimeFind(*form, (form->search().text() + c).toStdString()));
        keys.push_back(TimeKeystroke(*form, c));
    };
    for (int i = 0; i < 60; ++i) {
        const CString term = form->view->m_termList.GetTerm(static_cast<int>(rng() % static_cast<unsigned>(count)));
        form->search().clear();
        for (std::size_t n = 0; n < std::min<std::size_t>(term.size(), 5); ++n)
            type(QChar(term[n]));
    }
    for (const char* text : {"zzzzzz", "Qx", "ЯЯЯ"}) {
        form->search().clear();
        for (QChar c : QString::fromUtf8(text))
            type(c);
    }
    std::vector<double> pages;
    for (int i = 0; i < 60; ++i)
        pages.push_back(TimePage(*form, static_cast<int>(rng() % static_cast<unsigned>(count))));
    std::printf("%9d terms  find median %.3f ms, worst %.3f ms (target <= 1)  keystroke median %.2f ms, worst %.2f ms"
                " (target <= 5)  page median %.2f ms, worst %.2f ms\n",
                count, Median(finds), *std::max_element(finds.begin(), finds.end()), Median(keys),
                *std::max_element(keys.begin(), keys.end()), Median(pages), *std::max_element(pages.begin(), pages.end()));
    std::printf("%9d terms  resident %.1f MB (this process, list filled; target <= 200): the first open grew it by"
                " %.1f MB reading the file, %.1f MB filling the list\n",
                count, bench::ResidentMb(), first.loadMb, first.fillMb);
    std::fflush(stdout);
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
