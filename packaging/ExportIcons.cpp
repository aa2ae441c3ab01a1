// Build-time tool: writes the program's icon, drawn by the same code as the
// window icon, as PNG files for the hicolor icon theme.
//
// Usage: velquor_icon_export ICON-NAME OUTPUT-DIR SIZE...
// writes OUTPUT-DIR/<SIZE>x<SIZE>/apps/ICON-NAME.png for every SIZE.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/AboutArt.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s ICON-NAME OUTPUT-DIR SIZE...\n", argc > 0 ? argv[0] : "velquor_icon_export");
        return 2;
    }
    // Needs no display; run with QT_QPA_PLATFORM=offscreen.
    QGuiApplication app(argc, argv);
    const QString name = QString::fromLocal8Bit(argv[1]);
    const QString outputDir = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        char* end = nullptr;
        const long size = std::strtol(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || size < 1 || size > 1024) {
            std::fprintf(stderr, "velquor_icon_export: '%s' is not an icon size\n", argv[i]);
            return 2;
        }
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(outputDir).arg(size);
        const QString file = dir + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!QDir().mkpath(dir) || !DrawIconImage(static_cast<int>(size)).save(file, "PNG")) {
            std::fprintf(stderr, "velquor_icon_export: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
