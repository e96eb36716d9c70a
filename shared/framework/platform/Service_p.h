#pragma once

// The process-wide instance of a platform service: made by the backend on
// first use, destroyed with the application object, replaceable by tests.
#include <QCoreApplication>
#include <memory>

namespace platform {

template <class Service>
class ServiceSlot {
public:
    template <class Make>
    Service& get(Make make)
    {
        if (m_override)
            return *m_override;
        if (!m_made) {
            m_made = make();
            // Backends hold sockets and timers: release them before the
            // application object goes.
            if (QCoreApplication::instance())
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
    Service* m_override = nullptr;
};

} // namespace platform
