#pragma once

// One replaceable sink behind a prompt (a message box, a chooser): the real
// dialog by default, a recording answerer in tests.
#include <functional>
#include <utility>

template <typename Signature>
class PromptSeam {
public:
    using Sink = std::function<Signature>;

    explicit PromptSeam(Sink fallback) : m_fallback(fallback), m_current(std::move(fallback)) {}

    // Installs sink (an empty one restores the fallback) and returns the one it replaces.
    Sink Install(Sink sink)
    {
        if (!sink)
            sink = m_fallback;
        return std::exchange(m_current, std::move(sink));
    }

    template <typename... Args>
    decltype(auto) operator()(Args&&... args) const
    {
        // Copied so that a sink may replace itself while it runs.
        const Sink sink = m_current;
        return sink(std::forward<Args>(args)...);
    }

private:
    Sink m_fallback;
    Sink m_current;
};
