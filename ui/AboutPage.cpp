// The About page: the picture with four shadowed labels over it.

#include "AboutPage.h"

#include <QFont>
#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QLabel>

#include "AboutArt.h"
#include "Controls.h"
#include "FormBuilders.h"
#include "HintDisplay.h"
#include "PressableLabel.h"
#include "Unit1.h"
#include "core/Version.h"
#include "device/FindDevice.h"

namespace about {

// Built on each call from ManufacturerText, read as Latin-1.
QString ContactAddress() { return QString::fromLatin1(ManufacturerText); }

// The shadow keeps its current alpha, so the opacity given to AddShadow survives a recolour. A
// label with no drop-shadow effect gets only its text colour.
void SetLabelColours(QLabel* label, const QColor& text, const QColor& shadow) {
    // Scoped to the label: a bare declaration would also colour the hint
    // shown for it, which keeps the hint style's black text.
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(text.name()));
    if (auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(label->graphicsEffect())) {
        QColor c = shadow;
        c.setAlpha(effect->color().alpha());
        effect->setColor(c);
    }
}

// ensurePolished applies a pending style sheet, so the palette reflects the colour set by
// SetLabelColours. The const_cast is there because polishing changes the widget.
QColor LabelTextColour(const QLabel* label) {
    const_cast<QLabel*>(label)->ensurePolished();
    return label->palette().color(QPalette::WindowText);
}

// Alpha is forced to 255 so the result compares equal to the colour passed to SetLabelColours,
// whatever the opacity. A label with no shadow effect gives an invalid QColor.
QColor LabelShadowColour(const QLabel* label) {
    if (auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(label->graphicsEffect())) {
        QColor c = effect->color();
        c.setAlpha(255);
        return c;
    }
    return {};
}

}  // namespace about

namespace {

// The first installed face from the list is used; when neither is installed, the first name in the
// list is used.
QFont Verdana(int pixels, bool underline = false) {
    QFont f(controls::InstalledFamily({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")}));
    f.setPixelSize(pixels);
    f.setUnderline(underline);
    return f;
}

// The effect is parented to the label, and setGraphicsEffect replaces any earlier effect. Equal
// offsets put the shadow down and to the right.
void AddShadow(QLabel* label, QColor colour, int alpha, qreal blur, qreal distance) {
    auto* effect = new QGraphicsDropShadowEffect(label);
    colour.setAlpha(alpha);
    effect->setColor(colour);
    effect->setBlurRadius(blur);
    effect->setOffset(distance, distance);
    label->setGraphicsEffect(effect);
}

// Plain text keeps a caption from being read as rich text. The centring can be overridden
// afterwards, as the contact label does.
QLabel* PlaceLabel(QLabel* label, const QString& name, int left, int top, int width, int height) {
    label->setObjectName(name);
    label->setGeometry(left, top, width, height);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A caption wider than its place (a longer address, a wider fallback face)
// grows the label about the same centre instead of being cut off.
void FitTextWidth(QLabel* label) {
    // There is a 6 px margin. Example: the contact label spans 141…344, so its centre is x = 242.
    // If it needs 250 px, left becomes 242 + 1 − 125 = 118, which gives 118…367, centred on 242
    // again.
    const int needed = QFontMetrics(label->font()).horizontalAdvance(label->text()) + 6;
    const QRect r = label->geometry();
    if (needed <= r.width()) return;
    label->setGeometry(r.center().x() + 1 - needed / 2, r.top(), needed, r.height());
}

}  // namespace

// Every position is in page coordinates. The labels overlap Image1, which sits at (17, 8).
void BuildAboutPage(TForm1& f, QWidget* page) {
    f.Image1 = new QLabel(page);
    f.Image1->setObjectName(QStringLiteral("Image1"));
    const QPixmap picture = DrawAboutPicture();
    f.Image1->setPixmap(picture);
    f.Image1->setGeometry(17, 8, picture.width(), picture.height());

    // Drawn over the picture: created after it.
    f.sLabelFX14 =
        PlaceLabel(new QLabel(QStringLiteral("Velquor (VLQ)"), page), QStringLiteral("sLabelFX14"), 77, 5, 341, 29);
    // Each label calls AddShadow before SetLabelColours, so the recolour finds the effect and
    // keeps AddShadow's alpha.
    f.sLabelFX14->setFont(Verdana(20));
    AddShadow(f.sLabelFX14, QColor(40, 20, 0), 160, 4, 2);
    about::SetLabelColours(f.sLabelFX14, QColor(255, 236, 200), QColor(40, 20, 0));

    f.sLabelFX15 =
        PlaceLabel(new QLabel(QStringLiteral("Author: DOLM"), page), QStringLiteral("sLabelFX15"), 175, 261, 145, 29);
    f.sLabelFX15->setFont(Verdana(20, true));
    AddShadow(f.sLabelFX15, QColor(40, 20, 0), 160, 4, 2);
    about::SetLabelColours(f.sLabelFX15, QColor(255, 255, 128), QColor(40, 20, 0));

    auto* contact = new PressableLabel(about::ContactPrefix + about::ContactAddress(), page);
    f.sLabelFX17 = PlaceLabel(contact, QStringLiteral("sLabelFX17"), 141, 288, 204, 28);
    // The font is set before FitTextWidth because that function measures the text in the label's
    // current font.
    f.sLabelFX17->setFont(Verdana(16));
    // This replaces PlaceLabel's vertical centring so the text sits at the top.
    f.sLabelFX17->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    FitTextWidth(f.sLabelFX17);
    f.sLabelFX17->setCursor(Qt::PointingHandCursor);
    // The copy hint set on a press stays up for 10 s.
    f.sLabelFX17->setToolTipDuration(10000);
    UseWrappedHints(f.sLabelFX17);
    AddShadow(f.sLabelFX17, about::Navy, about::ContactShadowAlpha, 5, 2);
    about::SetLabelColours(f.sLabelFX17, about::Lime, about::Navy);

    f.sLabelFX21 = PlaceLabel(new QLabel(QStringLiteral("V%1   2013").arg(QLatin1String(VelquorVersion)), page),
                              QStringLiteral("sLabelFX21"), 406, 294, 72, 14);
    const QFont version = controls::Tahoma(12, true);
    f.sLabelFX21->setFont(version);
    AddShadow(f.sLabelFX21, QColor(255, 255, 0), 100, 0, 0);
    about::SetLabelColours(f.sLabelFX21, QColor(128, 255, 128), QColor(255, 255, 0));
}
