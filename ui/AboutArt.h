#pragma once
// The program's own pictures, drawn at start-up: the About page's picture
// and the window icon.

#include <QIcon>
#include <QPixmap>

// 460 x 299: an autumn evening over a small circuit board.
QPixmap DrawAboutPicture();
// The window icon at 256, 128, 48, 32, 24 and 16 pixels square.
QIcon DrawWindowIcon();
