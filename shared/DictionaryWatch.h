#pragma once

// Tells a program when the dictionary file it has open may have been
// replaced or rewritten by someone else: the other program, a second editor
// or a sync engine. It watches the file's folder, since a save renames a new
// file over the old one, and the file itself for a rewrite in place. A burst
// of changes settles for a moment before the program is told; while the
// program may not take a new version (a modal box is open) the notice waits.
//
//   DictionaryWatch watch([&] { follow(); }, [] { return !QApplication::activeModalWidget(); });
//   watch.Watch(path);      // after every load and save; an empty path stops
//   watch.Retry();          // the file was busy: ask again in a moment
#include <QFileSystemWatcher>
#include <QTimer>

#include <functional>

#include "core/String.h"

class DictionaryWatch {
public:
    DictionaryWatch(std::function<void()> changed, std::function<bool()> mayTakeNow);

    void Watch(const CString& path);
    void Retry();

private:
    void Rewatch();

    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    std::function<void()> m_changed;
    std::function<bool()> m_mayTakeNow;
    QString m_path;
};
