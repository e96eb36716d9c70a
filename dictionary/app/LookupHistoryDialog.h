#pragma once

// "Вид" → "Журнал поиска...": the words the spy looked up, from its history
// file, newest first with how often each was looked up. The check box
// "не найденные" keeps only words that were looked up without being found
// and that the dictionary still lacks, most looked-up first: the unknown
// words that keep coming back. A double click on a word closes the dialog
// and hands the word to the caller.
#include <QDialog>

#include <optional>
#include <vector>

#include "LookupHistory.h"
#include "core/MapStringToString.h"

class QCheckBox;
class QTreeWidget;

class CLookupHistoryDialog : public QDialog {
public:
    CLookupHistoryDialog(std::vector<HistoryWord> words, const CMapStringToString& terms, QWidget* parent);

    // The word double-clicked, once the dialog has closed on it.
    const std::optional<CString>& Chosen() const { return m_chosen; }

private:
    void Fill();

    std::vector<HistoryWord> m_words;
    const CMapStringToString& m_terms;
    QCheckBox* m_notFound;
    QTreeWidget* m_list;
    std::optional<CString> m_chosen;
};
