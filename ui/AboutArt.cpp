/*
 * Paints the program's pictures with QPainter at start-up rather than loading image files.
 * DrawAboutPicture lays its layers back to front on one painter, so each later layer covers the
 * earlier ones: the sky with its sun, three hill bands, the circuit board, the scattered leaves,
 * then a dark band at the top. PaintIcon draws on a 16-unit grid scaled by size / 16.
 * DrawIconImage and DrawWindowIcon use that one drawing for every pixel size.
 */
#include "AboutArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace {

constexpr int PictureWidth = 460;
constexpr int PictureHeight = 299;

// The vertical gradient runs from dark red at the top to pale yellow at the bottom. The sun's
// outer stop has alpha 0, so the disc fades into the sky with no hard edge.
void DrawSky(QPainter& p) {
    QLinearGradient sky(0, 0, 0, PictureHeight);
    sky.setColorAt(0.0, QColor(92, 38, 24));
    sky.setColorAt(0.45, QColor(214, 104, 38));
    sky.setColorAt(0.75, QColor(246, 186, 92));
    sky.setColorAt(1.0, QColor(252, 222, 150));
    p.fillRect(0, 0, PictureWidth, PictureHeight, sky);

    QRadialGradient sun(QPointF(330, 150), 70);
    sun.setColorAt(0.0, QColor(255, 244, 200, 255));
    sun.setColorAt(0.35, QColor(255, 214, 120, 220));
    sun.setColorAt(1.0, QColor(255, 180, 80, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(330, 150), 70, 70);
}

// Each hill is a closed path that starts at the bottom-left corner, follows a sampled curve and
// returns along the bottom-right. Later entries sit lower and are darker, and they are drawn over
// the earlier ones.
void DrawHills(QPainter& p) {
    const struct {
        int base;
        int amplitude;
        double phase;
        QColor colour;
    } hills[] = {
        {190, 18, 0.4, QColor(150, 70, 30)},
        {215, 22, 1.7, QColor(112, 50, 24)},
        {245, 16, 2.9, QColor(70, 32, 18)},
    };
    for (const auto& h : hills) {
        QPainterPath path;
        path.moveTo(0, PictureHeight);
        // The step is 4 and 460 is a multiple of 4, so the last sample falls exactly on the right
        // edge.
        for (int x = 0; x <= PictureWidth; x += 4) {
            // A long wave, period 2π·70 ≈ 440 px, carries a ripple at 0.4 of its amplitude.
            // Smaller y is higher on screen. Example for the first hill at x = 0: 190 − 18·sin 0.4
            // − 7.2·sin 0.8 ≈ 190 − 7.0 − 5.2 ≈ 177.8.
            const double y = h.base - h.amplitude * std::sin(x / 70.0 + h.phase) -
                             h.amplitude * 0.4 * std::sin(x / 23.0 + 2 * h.phase);
            path.lineTo(x, y);
        }
        path.lineTo(PictureWidth, PictureHeight);
        path.closeSubpath();
        p.fillPath(path, h.colour);
    }
}

void DrawBoard(QPainter& p) {
    // A small adapter board with a chip and three groups of pins.
    const QRectF board(120, 92, 170, 104);
    p.setPen(QPen(QColor(20, 50, 28), 2));
    p.setBrush(QColor(34, 92, 52));
    p.drawRoundedRect(board, 8, 8);

    p.setPen(QPen(QColor(214, 170, 80), 2));
    // There are six traces at y = 106…176 on each side of the chip. The right-hand ones stop 14 px
    // short of the board's edge, next to the pads drawn at right() − 10 (x = 280).
    for (int i = 0; i < 6; ++i) {
        const double y = 106 + i * 14;
        p.drawLine(QPointF(board.left() + 8, y), QPointF(176, y));
        p.drawLine(QPointF(234, y), QPointF(board.right() - 14, y));
    }
    p.setBrush(QColor(214, 170, 80));
    for (int i = 0; i < 6; ++i) p.drawEllipse(QPointF(board.right() - 10, 106 + i * 14), 3, 3);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(28, 28, 30));
    p.drawRoundedRect(QRectF(176, 104, 58, 76), 3, 3);
    p.setBrush(QColor(200, 200, 200));
    // The chip body spans x 176…234. Its legs are 5 × 4 rects just outside each side, every 12 px
    // from y = 108.
    for (int i = 0; i < 6; ++i) {
        p.drawRect(QRectF(171, 108 + i * 12, 5, 4));
        p.drawRect(QRectF(234, 108 + i * 12, 5, 4));
    }
    p.setBrush(QColor(70, 70, 74));
    p.drawEllipse(QPointF(186, 114), 3, 3);

    // The USB plug on the left edge.
    p.setBrush(QColor(190, 190, 196));
    // The plug spans x 100…122, so it overlaps the board's left edge at x = 120.
    p.drawRect(QRectF(100, 130, 22, 28));
    p.setBrush(QColor(120, 120, 126));
    p.drawRect(QRectF(104, 136, 14, 16));
}

// The leaf is drawn about the origin; translate and rotate place it. restore() undoes the
// transform and the pen, so later drawing is unaffected. The body spans −size…size, and the midrib
// runs on to 1.3·size as a stem.
void DrawLeaf(QPainter& p, QPointF at, double angle, double size, const QColor& colour) {
    p.save();
    p.translate(at);
    p.rotate(angle);
    QPainterPath leaf;
    leaf.moveTo(0, -size);
    leaf.cubicTo(size * 0.9, -size * 0.5, size * 0.7, size * 0.6, 0, size);
    leaf.cubicTo(-size * 0.7, size * 0.6, -size * 0.9, -size * 0.5, 0, -size);
    p.fillPath(leaf, colour);
    p.setPen(QPen(colour.darker(160), 1));
    p.drawLine(QPointF(0, -size * 0.8), QPointF(0, size * 1.3));
    p.restore();
}

void DrawLeaves(QPainter& p) {
    const QColor colours[] = {QColor(230, 120, 30), QColor(200, 60, 30), QColor(240, 190, 50), QColor(170, 90, 30)};
    // A fixed scatter, so the picture is the same at every start.
    for (int i = 0; i < 26; ++i) {
        // Fixed steps taken modulo the picture size give a repeatable scatter. Example: for i = 0,
        // x = 37 and y = 31, so the leaf is drawn at angle 0, size 5, in the first colour. For i =
        // 1, x = 134.3 and y = 84.9, which falls in the board's box, so that leaf is skipped.
        const double x = std::fmod(37.0 + i * 97.3, PictureWidth);
        const double y = std::fmod(21.0 + i * 53.9, 240.0) + 10;
        // The box is the board's rectangle (x 120…290, y 92…196) widened a little, plus the plug.
        if (x > 95 && x < 300 && y > 80 && y < 205) continue;  // keep the board clear
        DrawLeaf(p, QPointF(x, y), i * 47.0, 5 + (i % 4) * 1.5, colours[i % 4]);
    }
}

}  // namespace

QPixmap DrawAboutPicture() {
    // The black fill gives every pixel a defined value before the layers go on.
    QPixmap picture(PictureWidth, PictureHeight);
    picture.fill(Qt::black);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    DrawSky(p);
    DrawHills(p);
    DrawBoard(p);
    DrawLeaves(p);
    // Darker bands behind the labels at the top and bottom.
    QLinearGradient top(0, 0, 0, 40);
    // The top 40 px darken from alpha 90 to nothing, behind the title label.
    top.setColorAt(0, QColor(0, 0, 0, 90));
    top.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(0, 0, PictureWidth, 40, top);
    return picture;
}

void PaintIcon(QPainter& p, int size) {
    // The icon is designed on a 16-unit grid. Example: for size 32, s = 2, so the background is
    // the rect 1…31 with a corner radius of 6.
    const double s = size / 16.0;
    QLinearGradient bg(0, 0, 0, size);
    bg.setColorAt(0, QColor(236, 132, 44));
    bg.setColorAt(1, QColor(150, 58, 22));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(0.5 * s, 0.5 * s, 15 * s, 15 * s), 3 * s, 3 * s);

    // A chip with three lines leaving it: one bus each.
    p.setBrush(QColor(30, 30, 32));
    p.drawRoundedRect(QRectF(3 * s, 4 * s, 6 * s, 8 * s), 0.8 * s, 0.8 * s);
    const QColor lines[] = {QColor(255, 236, 140), QColor(150, 230, 120), QColor(255, 255, 255)};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(lines[i]);
        // The three bars start at the chip's right edge (x = 9) and sit at y = 5, 7.5 and 10 grid
        // units.
        p.drawRect(QRectF(9 * s, (5 + i * 2.5) * s, 4.5 * s, 1.2 * s));
    }
}

QImage DrawIconImage(int size) {
    // A premultiplied ARGB image filled transparent keeps the corners outside the rounded rect
    // see-through. end() finishes painting before the image is returned.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    PaintIcon(p, size);
    p.end();
    return image;
}

QIcon DrawWindowIcon() {
    QIcon icon;
    // Each size is painted natively rather than scaled from the 256 px image.
    for (int size : {256, 128, 48, 32, 24, 16}) icon.addPixmap(QPixmap::fromImage(DrawIconImage(size)));
    return icon;
}
