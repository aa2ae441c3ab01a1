// Build-time tool: writes the program's icon, drawn by the same code as the
// window icon, for the hicolor icon theme: PNG files at fixed sizes and one
// SVG file for the scalable folder.
//
// Usage: velquor_icon_export ICON-NAME OUTPUT-DIR SIZE...
// writes OUTPUT-DIR/<SIZE>x<SIZE>/apps/ICON-NAME.png for every number SIZE,
// and OUTPUT-DIR/scalable/apps/ICON-NAME.svg for the word "scalable".

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/AboutArt.h"

namespace {

// The drawing's own square for the scalable icon; viewers scale it.
constexpr int ScalableSize = 256;

bool WriteSvg(const QString& file, const QString& name) {
    QSvgGenerator svg;
    svg.setFileName(file);
    svg.setSize(QSize(ScalableSize, ScalableSize));
    svg.setViewBox(QRect(0, 0, ScalableSize, ScalableSize));
    svg.setTitle(name);
    svg.setDescription(QStringLiteral("The Velquor program icon"));
    QPainter p;
    if (!p.begin(&svg)) return false;
    p.setRenderHint(QPainter::Antialiasing);
    PaintIcon(p, ScalableSize);
    return p.end();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s ICON-NAME OUTPUT-DIR SIZE|scalable...\n",
                     argc > 0 ? argv[0] : "velquor_icon_export");
        return 2;
    }
    // Needs no display; run with QT_QPA_PLATFORM=offscreen.
    QGuiApplication app(argc, argv);
    const QString name = QString::fromLocal8Bit(argv[1]);
    const QString outputDir = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        if (std::string(argv[i]) == "scalable") {
            const QString dir = outputDir + QStringLiteral("/scalable/apps");
            const QString file = dir + QLatin1Char('/') + name + QStringLiteral(".svg");
            if (!QDir().mkpath(dir) || !WriteSvg(file, name)) {
                std::fprintf(stderr, "velquor_icon_export: cannot write %s\n", qPrintable(file));
                return 1;
            }
            continue;
        }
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
