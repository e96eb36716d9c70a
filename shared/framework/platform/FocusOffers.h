#pragma once

// A window shown without taking the keyboard tells the window manager that it
// takes no input, so that none focuses it as it maps (IceWM would). The window
// manager still offers such a window the focus when the user picks it (a
// window switcher, a pager): an offer made after the window manager has
// managed the window is passed on, for the window to take the focus itself.
//
//   platform::FocusOffers offers;
//   offers.watch(widget->windowHandle());
//   connect(&offers, &platform::FocusOffers::offered, ...);
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <memory>

class QAbstractNativeEventFilter;

namespace platform {

class FocusOffers : public QObject {
    Q_OBJECT
public:
    explicit FocusOffers(QObject* parent = nullptr);
    ~FocusOffers() override;

    void watch(QWindow* window);
    QWindow* window() const { return m_window; }

signals:
    void offered();

private:
    QPointer<QWindow> m_window;
    std::unique_ptr<QAbstractNativeEventFilter> m_filter;
};

} // namespace platform
