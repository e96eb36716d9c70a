#pragma once

#include <QAbstractScrollArea>
#include <QObject>

// A click or a switch to the window (Alt-Tab) that brings the focus into a
// text field selects its whole text, so that what the user types next
// replaces it.
class SelectAllOnFocus : public QObject {
public:
    explicit SelectAllOnFocus(QAbstractScrollArea* field);

    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void selectAll();
    void selectText();

    enum class Click { none, pressed, released };
    QAbstractScrollArea* m_field;
    bool m_pending = false;
    Click m_clickedUnfocused = Click::none;
};
