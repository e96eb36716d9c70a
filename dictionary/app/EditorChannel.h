#pragma once

// The editor's channel, named after the dictionary file it has open: a second
// start of the editor on that file, and the spy's "Go to Dictionary...",
// raise this editor's window instead of opening the file twice.
#include <QString>
#include <functional>
#include <memory>

#include "core/String.h"

namespace platform {
class InstanceChannel;
}

class CEditorChannel {
public:
    CEditorChannel();
    ~CEditorChannel();

    // The channel's name for a dictionary file: the same for every spelling
    // of its path.
    static QString NameFor(const CString& path);

    // Follows the path of the open document (empty: none): listens under its
    // name while no other editor has that file open; raise is called for
    // each request of a later start.
    void Follow(const CString& path, const std::function<void()>& raise);

    // At start-up, before path is opened: asks the editor that has path open
    // to raise its window. False when none runs; path is then this editor's.
    bool RaiseEditorOf(const CString& path);

private:
    // Locks path's name and listens under it; false when it is held elsewhere.
    bool Claim(const CString& path);

    CString m_path;
    std::unique_ptr<platform::InstanceChannel> m_channel;
    std::function<void()> m_raise;
};
