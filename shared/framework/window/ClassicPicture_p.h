#pragma once

// Pictures drawn for the classic light-grey button face (0xC0C0C0), shown
// on today's toolbars and menus.
#include <QIcon>
#include <QImage>

namespace classic_picture {

// The picture with its light-grey pixels transparent, so that the widget's
// own background shows through.
QImage WithoutFace(const QImage& picture);

// Adds the picture to the icon at its own size and, for 2x screens, doubled
// pixel for pixel, so that it stays crisp.
void AddCrisp(QIcon& icon, const QImage& picture, QIcon::Mode mode = QIcon::Normal);

} // namespace classic_picture
