/*
 * Creates the backend that hides a window by iconifying it; a null window gives null.
 */
#include "platform/IconicHide.h"

#include "platform/Backend_p.h"

namespace platform {

std::unique_ptr<IconicHide> IconicHide::create(QWindow* window)
{
    return window ? backend::createIconicHide(*window) : nullptr;
}

IconicHide::~IconicHide() = default;

} // namespace platform
