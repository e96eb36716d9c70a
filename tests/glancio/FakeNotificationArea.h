/*
 * Installs itself as the notification area for its own lifetime and keeps each add, modify and
 * remove request with its data, in call order; the reply is success unless a test sets answer to
 * false.
 */
#pragma once

// Records what the tray icon class asks of the notification area.
#include "TrayShell.h"

#include <vector>

struct FakeNotificationArea final : NotificationArea {
    struct Call {
        DWORD message;
        NOTIFYICONDATA data;
    };
    std::vector<Call> calls;
    bool answer = true;

    FakeNotificationArea() { SetNotificationArea(this); }
    ~FakeNotificationArea() override { SetNotificationArea(nullptr); }

    bool add(const NOTIFYICONDATA& d) override { calls.push_back({NIM_ADD, d}); return answer; }
    bool modify(const NOTIFYICONDATA& d) override { calls.push_back({NIM_MODIFY, d}); return answer; }
    bool remove(const NOTIFYICONDATA& d) override { calls.push_back({NIM_DELETE, d}); return answer; }
};
