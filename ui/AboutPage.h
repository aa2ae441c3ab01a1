#pragma once
// The About page's constants and the two looks of its contact label.

#include <QColor>
#include <QString>

class QLabel;

namespace about {

// The contact address shown on the label and put on the clipboard.
QString ContactAddress();
inline const QString ContactPrefix = QStringLiteral("e-mail: ");
inline const QString ContactHint = QStringLiteral("Адрес электронной почты скопирован в буфер обмена");

inline const QColor Lime{0, 255, 0};
inline const QColor Navy{0, 0, 128};
// Shadow opacity of the contact label, of 255.
inline constexpr int ContactShadowAlpha = 200;

// The text colour of a label (its own style sheet) and, when it has one,
// the colour of its drop shadow, keeping the shadow's opacity.
void SetLabelColours(QLabel* label, const QColor& text, const QColor& shadow);
QColor LabelTextColour(const QLabel* label);
QColor LabelShadowColour(const QLabel* label);

}  // namespace about
