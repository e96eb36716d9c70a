/*
 * Maps classic layout identifiers to the desktop's layout groups and switches between them through
 * a replaceable process-wide backend.
 */
#include "platform/KeyboardLayout.h"

#include "platform/Backend_p.h"
#include "platform/Service_p.h"

namespace platform {

namespace {
using Slot = ServiceSlot<KeyboardLayout>;

struct LayoutName {
    WORD language;
    const char* layout;    // the keymap's symbols name
    const char* longName;  // prefix of the group's descriptive name
};
constexpr LayoutName kLayouts[] = {
    {0x0409, "us", "English (US"},
    {0x0419, "ru", "Russian"},
};
} // namespace

KeyboardLayout::~KeyboardLayout() = default;

KeyboardLayout& KeyboardLayout::instance()
{
    return Slot::slot().get([] { return backend::createKeyboardLayout({}); });
}

void KeyboardLayout::setInstance(KeyboardLayout* layout) { Slot::slot().set(layout); }

std::unique_ptr<KeyboardLayout> KeyboardLayout::create(const QString& display)
{
    return backend::createKeyboardLayout(display);
}

int FindLayoutGroup(const std::vector<QString>& groups, HKL hkl)
{
    // The low word alone decides: 0x04190419 gives 0x0419, whose entry is "ru", so the groups
    // "us", "ru" yield 1. A language without an entry in kLayouts yields -1.
    const WORD language = static_cast<WORD>(hkl & 0xFFFF);
    for (const LayoutName& name : kLayouts) {
        if (name.language != language)
            continue;
        for (size_t i = 0; i < groups.size(); ++i) {
            const QString& group = groups[i];
            // The layout name must match exactly, the long name just at its start; "English (US"
            // is left unclosed so that "English (US, intl.)" matches as well.
            if (group == QLatin1String(name.layout) || group.startsWith(QLatin1String(name.longName)))
                return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace platform

HKL ActivateKeyboardLayout(HKL hkl, UINT /*flags*/)
{
    // Success returns the requested layout itself, not the one active before.
    return platform::KeyboardLayout::instance().Activate(hkl) ? hkl : 0;
}
