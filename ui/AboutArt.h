#pragma once
// The program's own pictures, drawn at start-up: the About page's picture
// and the program's icon (the window icon, and the icon files an
// installation puts in the icon theme).

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

// 460 x 299: an autumn evening over a small circuit board.
QPixmap DrawAboutPicture();
// The program's icon, size pixels square, on a transparent background.
QImage DrawIconImage(int size);
// Paints the icon into the square (0, 0)-(size, size) of any paint device
// (an image, or an SVG generator for the scalable icon).
void PaintIcon(QPainter& p, int size);
// The window icon at 256, 128, 48, 32, 24 and 16 pixels square.
QIcon DrawWindowIcon();
