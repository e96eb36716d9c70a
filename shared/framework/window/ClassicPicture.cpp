/*
 * Prepares button pictures for QIcon by clearing one exact colour and adding a sharp enlarged
 * copy.
 */
#include "window/ClassicPicture_p.h"

#include <QPixmap>

namespace classic_picture {

QImage WithoutFace(const QImage& picture)
{
    // After this conversion each pixel is one QRgb, so storing 0 clears its alpha too.
    QImage img = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0xFFFFFF) == 0xC0C0C0)
                line[x] = 0;
    }
    return img;
}

void AddCrisp(QIcon& icon, const QImage& picture, QIcon::Mode mode)
{
    icon.addPixmap(QPixmap::fromImage(picture), mode);
    QPixmap twice = QPixmap::fromImage(picture.scaled(picture.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    // A 16x16 picture, now 32x32 pixels, still counts as 16x16 in layout.
    twice.setDevicePixelRatio(2.0);
    icon.addPixmap(twice, mode);
}

} // namespace classic_picture
