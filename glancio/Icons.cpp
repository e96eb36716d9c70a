/*
 * Loads icons by number on first request and keeps each result, a missing file included, so the
 * disk is asked once per number.
 */
#include "Icons.h"

#include <QFile>
#include <map>

#include "window/ResourcePath.h"

HICON LoadIconResource(UINT id)
{
    static std::map<UINT, QIcon> icons;
    auto it = icons.find(id);
    if (it == icons.end()) {
        const QString path = framework::resourcePath(QStringLiteral("icon"), id, QStringLiteral("ico"));
        it = icons.emplace(id, QFile::exists(path) ? QIcon(path) : QIcon()).first;
    }
    // A std::map does not move its entries, so pointers handed out earlier stay good as more icons
    // are added.
    return it->second.isNull() ? nullptr : &it->second;
}
