// The window's pictures; see pictures.h.
#include "ui/qt/pictures.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace tarvik {

namespace {

const QColor kOutline(0x3A, 0x40, 0x48);
const QColor kSheet(0xFF, 0xFF, 0xFF);
const QColor kText(0x8A, 0x93, 0x9E);
const QColor kAlert(0xD2, 0x3C, 0x32);
const QColor kBlue(0x2B, 0x7B, 0xD0);
const QColor kGreen(0x3C, 0xA0, 0x5A);
// The transparent colour of the tab pictures.
const QColor kTransparent(0xFF, 0xFF, 0x00);

// A sheet of paper with a folded corner in the rectangle `r`.
void DrawSheet(QPainter& p, const QRectF& r) {
    const qreal fold = 4;
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(kOutline, 1));
    p.setBrush(kSheet);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

}  // namespace

QPixmap TabPicture(int tab) {
    QImage image(kTabPictureWidth, kTabPictureHeight, QImage::Format_RGB32);
    image.fill(kTransparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        DrawSheet(p, QRectF(2.5, 1.5, 12, 15));
        if (tab == 0) {
            p.setPen(QPen(kText, 1));
            for (int y = 5; y <= 13; y += 2) {
                p.drawLine(5, y, y < 9 ? 12 : 9, y);
            }
            // The alert: a red disc with a white exclamation mark, lower right.
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(QPen(kOutline, 1));
            p.setBrush(kAlert);
            p.drawEllipse(QRectF(11.5, 9.5, 7, 7));
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QPen(Qt::white, 1));
            p.drawLine(15, 11, 15, 13);
            p.drawPoint(15, 15);
        } else {
            // The sizes: three bars of different lengths.
            p.setPen(Qt::NoPen);
            p.setBrush(kBlue);
            p.drawRect(5, 5, 7, 2);
            p.setBrush(kGreen);
            p.drawRect(5, 9, 4, 2);
            p.setBrush(kBlue);
            p.drawRect(5, 13, 6, 2);
        }
    }
    // Yellow is transparent, as the image list of the tabs has it.
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(kTransparent.rgb(), Qt::MaskInColor)));
    return pixmap;
}

QIcon ToolIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.scale(size / 32.0, size / 32.0);
        // The panel: a dark bezel with a screen and a row of keys.
        p.setPen(QPen(kOutline, 1.2));
        p.setBrush(QColor(0x55, 0x5E, 0x69));
        p.drawRoundedRect(QRectF(2, 3, 28, 26), 3, 3);
        QLinearGradient screen(0, 6, 0, 20);
        screen.setColorAt(0, QColor(0x4A, 0x9B, 0xE8));
        screen.setColorAt(1, kBlue);
        p.setPen(QPen(kOutline, 0.8));
        p.setBrush(screen);
        p.drawRect(QRectF(5, 6, 22, 14));
        // On the screen: the image being built, three white bars.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 9, 12, 2));
        p.drawRect(QRectF(8, 12.5, 16, 2));
        p.drawRect(QRectF(8, 16, 8, 2));
        // The keys.
        for (int i = 0; i < 4; ++i) {
            p.setBrush(i == 3 ? kGreen : QColor(0xD8, 0xDC, 0xE0));
            p.drawRoundedRect(QRectF(6 + i * 5.5, 23, 4, 3), 1, 1);
        }
        p.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace tarvik
