/*
 * Turns the texts of the form's two fields into a visible hint or a hidden line. Update decides
 * whether a lookup is due, keeps the word and its answer in m_word and m_suggestion, then shows or
 * hides the control to match. The suggester is made at the first lookup unless SetSuggester
 * supplied one before.
 */
#include "SuggestionLine.h"

#include <QFontMetrics>
#include <QPushButton>

#include "window/Resources.h"
#include "window/Styles.h"

CSuggestionLine::CSuggestionLine() = default;

CSuggestionLine::~CSuggestionLine() = default;

void CSuggestionLine::PreSubclassWindow()
{
    CButton::PreSubclassWindow();
    // A line of text that can be clicked, not a raised button.
    if (auto* button = qobject_cast<QPushButton*>(GetSafeWidget())) {
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0px 2px; color: palette(link); }"));
    }
}

void CSuggestionLine::SetSuggester(std::unique_ptr<TranslationSuggester> suggester)
{
    m_suggester = std::move(suggester);
    // Without this, the next Update with the same word would keep the old suggester's answer.
    m_word.clear();
}

TranslationSuggester& CSuggestionLine::Suggester()
{
    if (!m_suggester)
        m_suggester = TranslationSuggester::FromSettings();
    return *m_suggester;
}

void CSuggestionLine::Update(const CString& english, const CString& russian)
{
    const QString word = QString::fromStdString(english).trimmed();
    if (word.isEmpty() || !russian.empty()) {
        // Forgetting the word means it is looked up afresh once the Russian field is empty again.
        m_word.clear();
        m_suggestion.clear();
    } else if (word.toStdString() != m_word) {
        m_word = word.toStdString();
        // No answer is kept as an empty suggestion, so an unchanged word without one is not looked
        // up again.
        m_suggestion = Suggester().Suggest({m_word}).value_or(CString());
    }
    if (!GetSafeWidget())
        return;
    if (m_suggestion.empty()) {
        ShowWindow(SW_HIDE);
        return;
    }
    CString prefix;
    AfxLoadString(IDS_SUGGESTION_PREFIX, prefix);
    const QString full = QString::fromStdString(prefix + m_suggestion);
    QWidget* widget = GetSafeWidget();
    widget->setToolTip(full);
    // The whole suggestion is in the tooltip; the line shows what fits.
    const int room = widget->width() - 8;
    SetWindowText(widget->fontMetrics().elidedText(full, Qt::ElideRight, room > 0 ? room : 1).toStdString());
    ShowWindow(SW_SHOW);
}
