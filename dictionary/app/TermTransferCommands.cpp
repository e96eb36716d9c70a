/*
 * Runs the import and export of terms from the file chooser to the closing message. An import
 * passes through stages: the file is read and parsed on a worker thread, the user decides about
 * words already present, and only then does ApplyImport touch the dictionary, so stopping earlier
 * leaves it as it was. An export gathers the terms in the order of the view's list and writes them
 * in one go. In both directions the path chosen decides the format.
 */
#include "TermTransferCommands.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>

#include "DictionaryDoc.h"
#include "DictionarySrchView.h"
#include "Resource.h"
#include "TermTransfer.h"
#include "core/MessageBox.h"
#include "window/FileDialog.h"
#include "window/Resources.h"

namespace {

// At most this many bad line numbers are named; the rest are counted.
constexpr std::size_t kBadLinesNamed = 20;
// A file this large shows its progress at once; a smaller one only when it takes a while.
constexpr qint64 kShowProgressAbove = 1 << 20;

QString Text(UINT id)
{
    CString s;
    AfxLoadString(id, s);
    return QString::fromStdString(s);
}

void Tell(const QString& text, UINT type)
{
    AfxMessageBox(text.toStdString(), type);
}

// opened tells a file that couldn't be read from one that was read but held no terms.
struct ReadResult {
    bool opened = false;
    ParsedTerms parsed;
};

// Reads and parses path on a thread of its own. A large file shows a modal
// progress dialog, whose cancel stops the parse, and keeps the user off the
// dictionary meanwhile; a small one is read before any input is taken.
ReadResult ReadInBackground(const QString& path, TransferFormat format, QWidget* parent)
{
    // Set on this thread by the dialog and handed to the parser on the worker, hence atomic.
    std::atomic<bool> cancel{false};
    std::optional<QProgressDialog> progress;
    std::function<void(int)> report;
    if (QFileInfo(path).size() > kShowProgressAbove) {
        progress.emplace(Text(IDS_IMPORT_PROGRESS), Text(IDS_IMPORT_CANCEL), 0, 1000, parent);
        progress->setWindowTitle(Text(IDS_IMPORT_TITLE));
        progress->setWindowModality(Qt::WindowModal);
        // Without these two the dialog would reset and hide itself on reaching 1000, while the
        // worker may still be running.
        progress->setAutoReset(false);
        progress->setAutoClose(false);
        QObject::connect(&*progress, &QProgressDialog::canceled, [&cancel] { cancel = true; });
        report = [dialog = &*progress](int permille) {
            // report is called on the worker, but widgets belong to the thread of the window, so
            // the value is queued to the dialog. Calls still waiting when the dialog is destroyed
            // are dropped with it.
            QMetaObject::invokeMethod(dialog, [dialog, permille] { dialog->setValue(permille); }, Qt::QueuedConnection);
        };
        progress->show();
    }

    ReadResult result;
    // The worker uses this function's locals by reference, so the function must not return before
    // the thread has ended.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        result.opened = true;
        const QByteArray bytes = file.readAll();
        result.parsed = ParseTermText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), format,
                                      &cancel, report);
    }));
    QEventLoop loop;
    // Connected before the start so that the end can't be missed. The signal comes from the worker
    // and is queued, so even a thread that ends before exec still stops the loop.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec(progress ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    // Once the wait is over, result belongs to this thread alone and can be read without a lock.
    worker->wait();
    // A cancel pressed after the parser had finished still stops the import.
    if (cancel)
        result.parsed.cancelled = true;
    return result;
}

// Asks what becomes of the words that the dictionary holds already; nothing
// when the user stops the import.
std::optional<ExistingTerm> AskAboutExisting(const ParsedTerms& parsed, const CMapStringToString& terms)
{
    int existing = 0;
    for (const auto& row : parsed.rows)
        existing += terms.Find(row.first).has_value();
    // With no word in common the answer makes no difference, so the question is not asked.
    if (existing == 0)
        return ExistingTerm::keep;
    switch (AfxMessageBox(Text(IDS_IMPORT_REPLACE_QUESTION).arg(existing).toStdString(), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        return ExistingTerm::replace;
    case IDNO:
        return ExistingTerm::keep;
    // Cancel, or any answer but yes and no, stops the import.
    default:
        return std::nullopt;
    }
}

QString Summary(const ImportSummary& summary)
{
    QString text = Text(IDS_IMPORT_SUMMARY).arg(summary.added).arg(summary.replaced).arg(summary.skipped);
    if (!summary.badLines.empty()) {
        QStringList lines;
        // With 25 bad lines the first 20 numbers are listed, then an ellipsis, while the count in
        // the text still says 25.
        for (std::size_t i = 0; i < summary.badLines.size() && i < kBadLinesNamed; ++i)
            lines << QString::number(summary.badLines[i]);
        if (summary.badLines.size() > kBadLinesNamed)
            lines << QStringLiteral("…");
        text += Text(IDS_IMPORT_BAD_LINES).arg(static_cast<int>(summary.badLines.size())).arg(lines.join(QStringLiteral(", ")));
    }
    return text;
}

} // namespace

void RunTermImport(CDictionaryDoc& doc, CDictionarySrchView* view, QWidget* parent)
{
    CFileDialog chooser(TRUE, "tsv", nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, Text(IDS_TRANSFER_FILTER).toStdString().c_str());
    chooser.m_request.title = Text(IDS_IMPORT_TITLE).toStdString();
    if (chooser.DoModal() != IDOK)
        return;
    const CString path = chooser.GetPathName();

    const ReadResult read = ReadInBackground(QString::fromStdString(path), FormatForPath(path), parent);
    if (!read.opened) {
        Tell(Text(IDS_TRANSFER_READ_FAILED).arg(QString::fromStdString(path)), MB_OK | MB_ICONERROR);
        return;
    }
    if (read.parsed.cancelled)
        return;
    const std::optional<ExistingTerm> existing = AskAboutExisting(read.parsed, doc.m_terms);
    if (!existing)
        return;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ImportSummary summary = ApplyImport(read.parsed, doc.m_terms, *existing);
    // An import that changes nothing leaves the document unmodified and the list as it stands.
    if (summary.ChangedTerms()) {
        doc.SetModifiedFlag(TRUE);
        if (view)
            view->RefillTermList();
    }
    // Restored before the message, so that the user doesn't answer it under a wait cursor.
    QApplication::restoreOverrideCursor();
    Tell(Summary(summary), MB_OK | MB_ICONINFORMATION);
}

void RunTermExport(CDictionaryDoc& doc, CDictionarySrchView* view)
{
    CFileDialog chooser(FALSE, "tsv", nullptr, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, Text(IDS_TRANSFER_FILTER).toStdString().c_str());
    chooser.m_request.title = Text(IDS_EXPORT_TITLE).toStdString();
    if (chooser.DoModal() != IDOK)
        return;
    const CString path = chooser.GetPathName();

    // The list's order; terms the list does not show (none, normally) follow in the map's.
    std::vector<std::pair<CString, CString>> ordered;
    ordered.reserve(static_cast<std::size_t>(doc.m_terms.GetCount()));
    std::unordered_set<CString> listed;
    listed.reserve(ordered.capacity());
    // Without a view nothing is listed, and the loop over the map below supplies all the terms.
    if (view) {
        const int count = view->m_termList.GetCount();
        for (int i = 0; i < count; ++i) {
            CString term = view->m_termList.GetTerm(i);
            // A term that the list shows but the map lacks is left out, and one listed twice is
            // written once. insert copies the term, so moving it afterwards is harmless.
            if (auto translation = doc.m_terms.Find(term); translation && listed.insert(term).second)
                ordered.emplace_back(std::move(term), std::move(*translation));
        }
    }
    // Each entry so far is a different term found in the map, so equal sizes mean that none is
    // left over.
    if (ordered.size() != static_cast<std::size_t>(doc.m_terms.GetCount()))
        for (auto [term, translation] : doc.m_terms)
            if (!listed.contains(term))
                ordered.emplace_back(std::move(term), std::move(translation));

    const std::string bytes = ExportTerms(ordered, FormatForPath(path));
    // QSaveFile writes to a temporary file and puts it in place of the target at commit. A failed
    // open, a short write or a failed commit thus leaves an earlier file under that name as it
    // was.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())
        || !file.commit())
        Tell(Text(IDS_TRANSFER_WRITE_FAILED).arg(QString::fromStdString(path)), MB_OK | MB_ICONERROR);
}
