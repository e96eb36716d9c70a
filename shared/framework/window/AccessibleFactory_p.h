#pragma once

// The accessible interfaces of the layer's owner-drawn controls, registered
// with Qt once, before the first control of each kind is asked for one; and
// the one way the layer announces changes to assistive technology.
#include <functional>

class QAccessibleEvent;

namespace afx {

void installAccessibleFactory();

// True while someone listens: a reader on the desktop's bus or a test.
bool accessibilityListening();
// Hands the event to Qt, which passes it to the desktop's bus.
void announceAccessibility(QAccessibleEvent& event);
// Tests receive the announcements instead, also where the platform has no
// accessibility of its own (offscreen); an empty sink restores Qt's way.
void setAccessibilityAnnouncementSink(std::function<void(QAccessibleEvent&)> sink);

} // namespace afx
