#pragma once

// Answers every message box while it lives and keeps what was shown.
// Header-only: include it from tests that link the framework core.
#include <utility>
#include <vector>

#include "core/MessageBox.h"

namespace test {

struct ShownMessageBox {
    CString text;
    UINT type = 0;
    UINT helpId = 0;
};

class MessageBoxRecorder {
public:
    explicit MessageBoxRecorder(int answer = IDOK)
        : m_previous(SetMessageBoxSink([this, answer](const CString& text, UINT type, UINT help) {
              m_shown.push_back({text, type, help});
              return answer;
          }))
    {
    }
    ~MessageBoxRecorder() { SetMessageBoxSink(std::move(m_previous)); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    const std::vector<ShownMessageBox>& shown() const { return m_shown; }
    std::vector<CString> texts() const
    {
        std::vector<CString> t;
        for (const ShownMessageBox& m : m_shown)
            t.push_back(m.text);
        return t;
    }
    void clear() { m_shown.clear(); }

private:
    std::vector<ShownMessageBox> m_shown;
    MessageBoxSink m_previous;
};

} // namespace test
