#include "framework/PixelDoubling.h"

#include "framework/ScreenDensity.h"

#include <QImage>
#include <QPainter>
#include <QRect>

#include <utility>

namespace framework {
namespace {
// Set while a picture is drawn: what it draws is in 96-dpi pixels already.
bool g_insidePicture = false;
} // namespace

bool insidePicture() {
    return g_insidePicture;
}

int pixelFactor() {
    return screenDensity().pixelFactor;
}

QFont controlFont(QFont font) {
    if (pixelFactor() > 1)
        font.setPixelSize(13);
    return font;
}

int controlPixels(int designed) {
    return pixelFactor() > 1 ? designed : scaled(designed);
}

QPixmap enlargedPixels(const QPixmap& picture) {
    const int k = pixelFactor();
    // Without smoothing an enlargement by a whole number repeats each pixel.
    return k > 1 ? picture.scaled(picture.size() * k, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                 : picture;
}

QSize pictureSize(QSize size) {
    const int k = pixelFactor();
    return {(size.width() + k - 1) / k, (size.height() + k - 1) / k};
}

void paintPixels(QPainter& painter, const QRect& target,
                 const std::function<void(QPainter&)>& paint) {
    if (target.isEmpty())
        return;
    const int k = pixelFactor();
    if (k <= 1) {
        painter.save();
        painter.translate(target.topLeft());
        painter.setClipRect(QRect(QPoint(0, 0), target.size()), Qt::IntersectClip);
        paint(painter);
        painter.restore();
        return;
    }
    QImage picture(pictureSize(target.size()), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter inner(&picture);
        inner.setFont(controlFont(painter.font()));
        inner.setPen(painter.pen());
        inner.setBackground(painter.background()); // a focus frame's colour comes from it
        const bool outer = std::exchange(g_insidePicture, true);
        paint(inner);
        g_insidePicture = outer;
    }
    painter.save();
    // Without smoothing an enlargement by a whole number repeats each pixel.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setClipRect(target, Qt::IntersectClip);
    painter.drawImage(QRect(target.topLeft(), picture.size() * k), picture);
    painter.restore();
}

} // namespace framework
