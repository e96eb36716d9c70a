#include "DictionaryWatch.h"

#include <QFileInfo>

namespace {
// Long enough for a writer to finish a burst, short enough to feel at once.
constexpr int kSettleMs = 150;
} // namespace

DictionaryWatch::DictionaryWatch(std::function<void()> changed, std::function<bool()> mayTakeNow)
    : m_changed(std::move(changed)), m_mayTakeNow(std::move(mayTakeNow))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    QObject::connect(&m_settle, &QTimer::timeout, [this] {
        if (m_mayTakeNow && !m_mayTakeNow()) {
            m_settle.start(); // after the modal box closes
            return;
        }
        Rewatch();
        m_changed();
    });
    QObject::connect(&m_watcher, &QFileSystemWatcher::directoryChanged, [this] { m_settle.start(); });
    QObject::connect(&m_watcher, &QFileSystemWatcher::fileChanged, [this] { m_settle.start(); });
}

void DictionaryWatch::Watch(const CString& path)
{
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_settle.stop();
    m_path = QString::fromStdString(path);
    if (m_path.isEmpty())
        return;
    m_watcher.addPath(QFileInfo(m_path).absolutePath());
    Rewatch();
}

void DictionaryWatch::Retry()
{
    m_settle.start();
}

void DictionaryWatch::Rewatch()
{
    // A file renamed over the old one is a new file to watch.
    if (!m_path.isEmpty() && QFileInfo::exists(m_path)) {
        m_watcher.removePath(m_path);
        m_watcher.addPath(m_path);
    }
}
