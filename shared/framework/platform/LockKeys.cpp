/*
 * Hands out the process-wide reader of the Caps Lock and Num Lock indicators, created by the
 * backend for the application's display unless a test sets its own.
 */
#include "platform/LockKeys.h"

#include "platform/Backend_p.h"
#include "platform/Service_p.h"

namespace platform {

using LockKeysSlot = ServiceSlot<LockKeys>;

LockKeys::~LockKeys() = default;

LockKeys& LockKeys::instance()
{
    return LockKeysSlot::slot().get([] { return backend::createLockKeys({}); });
}

void LockKeys::setInstance(LockKeys* keys) { LockKeysSlot::slot().set(keys); }

std::unique_ptr<LockKeys> LockKeys::create(const QString& display) { return backend::createLockKeys(display); }

} // namespace platform
