// The About page's contact label: a press copies the address to the
// clipboard, shows the pressed look and turns the hint on; a release brings
// the normal look back; leaving the label turns the hint off.

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>

#include "AboutPage.h"
#include "Unit1.h"

void TForm1::sLabelFX17MouseDown() {
    QGuiApplication::clipboard()->setText(about::ContactAddress(), QClipboard::Clipboard);
    about::SetLabelColours(sLabelFX17, about::Navy, about::Lime);
    sLabelFX17->setToolTip(about::ContactHint);
}

void TForm1::sLabelFX17MouseUp() { about::SetLabelColours(sLabelFX17, about::Lime, about::Navy); }

void TForm1::sLabelFX17MouseLeave() { sLabelFX17->setToolTip(QString()); }
