/*
 * Shares one WindowFrame through a ServiceSlot, made by the backend on first use unless a test has
 * set its own; create() instead gives the caller a separate one to own.
 */
#include "platform/WindowFrame.h"

#include "platform/Backend_p.h"
#include "platform/Service_p.h"

namespace platform {

using WindowFrameSlot = ServiceSlot<WindowFrame>;

WindowFrame::~WindowFrame() = default;

WindowFrame& WindowFrame::instance()
{
    return WindowFrameSlot::slot().get([] { return backend::createWindowFrame({}); });
}

void WindowFrame::setInstance(WindowFrame* frame) { WindowFrameSlot::slot().set(frame); }

std::unique_ptr<WindowFrame> WindowFrame::create(const QString& display) { return backend::createWindowFrame(display); }

} // namespace platform
