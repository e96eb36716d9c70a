#pragma once

// A clipboard fed by hand: the dummy backend, and a stand-in for tests.
#include "platform/Clipboard.h"

namespace platform {

class DummyClipboard : public Clipboard {
    Q_OBJECT
public:
    // Clipboard
    void Empty() override { ++m_emptied; }

    // A copy of text by another program: textChanged(text), once.
    void InjectText(const QString& text) { emit textChanged(text); }
    // How often Empty was called.
    int EmptyCount() const { return m_emptied; }

private:
    int m_emptied = 0;
};

} // namespace platform
