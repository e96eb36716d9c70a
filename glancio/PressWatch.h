/*
 * Follows one window at a time through a Qt event filter and calls the stored function on each
 * mouse press that reaches it.
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <functional>

// Calls back on every button press into a window, before its widgets see it.
class PressWatch : public QObject {
public:
    explicit PressWatch(std::function<void()> pressed) : m_pressed(std::move(pressed)) {}

    void watch(QWindow* window)
    {
        if (window == m_window)
            return;
        if (m_window)
            m_window->removeEventFilter(this);
        // The QPointer turns null when the window is destroyed, so the next watch does not touch a
        // dead window.
        m_window = window;
        if (window)
            window->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* ev) override
    {
        if (ev->type() == QEvent::MouseButtonPress)
            m_pressed();
        // False passes the event on, so the press still does its normal work.
        return false;
    }

private:
    std::function<void()> m_pressed;
    QPointer<QWindow> m_window;
};
