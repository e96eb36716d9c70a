#pragma once

// The process-wide instance of a platform service: made by the backend on
// first use, destroyed with the application object, replaceable by tests.
#include <QCoreApplication>
#include <memory>
#include <vector>

namespace platform {

// Tag tells apart two instances of one service (the clipboard and the selection).
template <class Service, int Tag = 0>
class ServiceSlot {
public:
    template <class Make>
    Service& get(Make make)
    {
        if (m_override)
            return *m_override;
        // Made before the application object, it could not reach the
        // desktop: make it again once there is one. The early one stays
        // alive for whoever still holds it.
        if (m_made && m_early && QCoreApplication::instance())
            m_earlier.push_back(std::move(m_made));
        if (!m_made) {
            m_made = make();
            m_early = !QCoreApplication::instance();
            // Backends hold sockets and timers: release them before the
            // application object goes.
            if (!m_early)
                qAddPostRoutine(&ServiceSlot::releaseAll);
        }
        return *m_made;
    }
    void set(Service* service) { m_override = service; }
    static ServiceSlot& slot()
    {
        static ServiceSlot s;
        return s;
    }

private:
    static void releaseAll() { slot().m_made.reset(); }

    std::unique_ptr<Service> m_made;
    std::vector<std::unique_ptr<Service>> m_earlier;
    bool m_early = false;
    Service* m_override = nullptr;
};

} // namespace platform
