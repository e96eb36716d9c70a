#pragma once

// Keyboard layouts named by their classic identifiers (language in the low
// word, layout in the high word), switched onto the desktop's layout groups.
//
//   ActivateKeyboardLayout(0x04190419, KLF_REORDER);   // Russian group, if any
//   platform::KeyboardLayout::instance().LockedGroup(); // 0-based, -1 unknown
#include <QString>
#include <memory>
#include <vector>

#include "core/Types.h"

using HKL = DWORD;
inline constexpr UINT KLF_REORDER = 8;

// Locks the layout group that matches hkl. Returns hkl when a group was
// found and locked, 0 otherwise (the layout then stays as it is). Flags are
// accepted for the callers' sake; groups have no order to change.
HKL ActivateKeyboardLayout(HKL hkl, UINT flags);

namespace platform {

inline constexpr HKL kLayoutEnglishUS = 0x04090409;
inline constexpr HKL kLayoutRussian = 0x04190419;

// The keyboard's layout groups. One process-wide instance, replaceable by tests.
class KeyboardLayout {
public:
    virtual ~KeyboardLayout();

    // Locks the first group whose layout is hkl's language (0x0409 "us",
    // 0x0419 "ru"); false and no change when there is none.
    virtual bool Activate(HKL hkl) = 0;
    // The locked group, 0-based; -1 when unknown.
    virtual int LockedGroup() const = 0;
    // One entry per group: the keymap's layout name ("us", "ru"), or the
    // group's long name ("Russian") where the keymap names no layout.
    virtual std::vector<QString> GroupLayouts() const = 0;

    // The backend on the application's display; an inert one without a display.
    static KeyboardLayout& instance();
    // Test hook: instance() returns layout (not owned) until set back to nullptr.
    static void setInstance(KeyboardLayout* layout);
    // A backend on the named X display ("" = the application's). The dummy
    // backend, or no display, gives an object that finds no group.
    static std::unique_ptr<KeyboardLayout> create(const QString& display = {});
};

// Which group of layouts matches hkl; -1 when none. Exposed for tests.
int FindLayoutGroup(const std::vector<QString>& groups, HKL hkl);

} // namespace platform
