/*
 * Shows the looked-up words in a three-column list and lets the user pick one. The dialog owns its
 * words; Fill rebuilds the list from them at the end of construction and again at each toggle of
 * the check box, so filtering loses nothing. Activating a row stores its word and accepts the
 * dialog, after which the caller reads Chosen.
 */
#include "LookupHistoryDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLocale>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "Resource.h"
#include "window/Resources.h"

namespace {

QString Text(UINT id)
{
    CString s;
    AfxLoadString(id, s);
    return QString::fromStdString(s);
}

} // namespace

// The words are moved in, but terms is kept by reference: the dictionary's map must outlive the
// dialog.
CLookupHistoryDialog::CLookupHistoryDialog(std::vector<HistoryWord> words, const CMapStringToString& terms, QWidget* parent)
    : QDialog(parent), m_words(std::move(words)), m_terms(terms)
{
    setObjectName(QStringLiteral("lookupHistory"));
    setWindowTitle(Text(IDS_HISTORY_TITLE));
    m_notFound = new QCheckBox(Text(IDS_HISTORY_NOT_FOUND), this);
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({Text(IDS_HISTORY_WORD), Text(IDS_HISTORY_COUNT), Text(IDS_HISTORY_LAST)});
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_notFound);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(420, 360);

    connect(m_notFound, &QCheckBox::toggled, this, [this] { Fill(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        m_chosen = item->text(0).toStdString();
        accept();
    });
    // toggled fires on a change alone, so the first filling is called here, once both widgets
    // exist.
    Fill();
}

void CLookupHistoryDialog::Fill()
{
    std::vector<const HistoryWord*> shown;
    // With the box ticked, a word that once failed but has since been added to the dictionary is
    // left out too.
    for (const HistoryWord& w : m_words)
        if (!m_notFound->isChecked() || (w.notFound > 0 && !m_terms.Find(w.word)))
            shown.push_back(&w);
    // The stable sort keeps the incoming order among equal counts: 3, 5, 3 becomes 5, 3, 3 with
    // the earlier 3 still ahead.
    if (m_notFound->isChecked())
        std::stable_sort(shown.begin(), shown.end(), [](const HistoryWord* a, const HistoryWord* b) { return a->count > b->count; });
    m_list->clear();
    // The editor speaks Russian whatever the system's language.
    const QLocale locale(QLocale::Russian, QLocale::Russia);
    for (const HistoryWord* w : shown) {
        auto* item = new QTreeWidgetItem(m_list, {QString::fromStdString(w->word), QString::number(w->count),
                                                  locale.toString(w->last.toLocalTime(), QLocale::ShortFormat)});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
}
