#include "EditorChannel.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include "platform/InstanceChannel.h"

namespace {
using Lock = platform::InstanceChannel::Lock;
}

CEditorChannel::CEditorChannel() = default;
CEditorChannel::~CEditorChannel() = default;

QString CEditorChannel::NameFor(const CString& path)
{
    const QFileInfo file(QString::fromStdString(path));
    const QString canonical = file.canonicalFilePath();
    const QString key = canonical.isEmpty() ? file.absoluteFilePath() : canonical;
    // A digest keeps the socket's path short whatever the file's is.
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return QStringLiteral("dictionary-") + QString::fromLatin1(digest);
}

bool CEditorChannel::Claim(const CString& path)
{
    auto channel = std::make_unique<platform::InstanceChannel>(NameFor(path));
    if (channel->lock() != Lock::Held)
        return false;
    m_path = path;
    m_channel = std::move(channel);
    m_channel->listen([this](const QByteArray& request) {
        if (request != "raise")
            return QByteArray("unknown request");
        if (m_raise)
            m_raise();
        return QByteArray("ok");
    });
    return true;
}

bool CEditorChannel::RaiseEditorOf(const CString& path)
{
    if (Claim(path))
        return false;
    platform::InstanceChannel other(NameFor(path));
    if (other.lock() != Lock::HeldElsewhere)
        return false; // no private folder: every editor runs alone
    if (other.ask("raise"))
        return true;
    // The other editor ended before it answered: this one takes its place.
    Claim(path);
    return false;
}

void CEditorChannel::Follow(const CString& path, const std::function<void()>& raise)
{
    m_raise = raise;
    if (path == m_path)
        return;
    if (m_channel && !path.empty() && NameFor(path) == NameFor(m_path)) {
        m_path = path; // the same file, spelt as the document keeps it
        return;
    }
    m_channel.reset();
    m_path.clear();
    // Where another editor has this file open, that one keeps the channel.
    if (!path.empty())
        Claim(path);
}
