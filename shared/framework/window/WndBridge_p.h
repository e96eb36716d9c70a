#pragma once

// Internal: the bridge from Qt's events to window messages. Each CWnd's
// bridge filters its widget's events and sends them as messages (WM_PAINT,
// WM_LBUTTONDOWN, ...) to the window's message map; one application-wide
// filter offers every key press to PreTranslateMessage first.
#include <QMetaObject>
#include <QObject>
#include <QPoint>

#include "window/Messages.h"

class CWnd;
class QEvent;

class CWndBridge : public QObject {
public:
    explicit CWndBridge(CWnd* owner) : m_owner(owner) {}

    // Sends message; true when a handler consumed it (did not ask for default).
    bool send(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult = nullptr);
    bool eventFilter(QObject* obj, QEvent* ev) override;

    CWnd* m_owner;
    QMetaObject::Connection m_destroyed;
    // A drag by the caption (WM_NCHITTEST answered HTCAPTION).
    bool m_dragging = false;
    QPoint m_dragOffset;
};

namespace afx {

// Installs the key filter for PreTranslateMessage once the application exists.
void installPreTranslateFilter();
// True while a message handler runs: a window destroyed then is deleted later.
bool dispatchInProgress();

} // namespace afx
