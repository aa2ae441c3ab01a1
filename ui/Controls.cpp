/*
 * Factory functions create the window's controls on a parent at fixed pixel geometry. Each control
 * gets an object name through Place, one of a few Tahoma sizes, and its common settings.
 * InstalledFamily picks each face from an ordered list of alternatives, so the layout keeps its
 * proportions where the preferred face is missing.
 */
#include "Controls.h"

#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include "log/ReceiveMemo.h"
#include <QPushButton>

#include <limits>

#include "HintDisplay.h"
#include "log/TransferList.h"

namespace controls {

namespace {
constexpr int HintMilliseconds = 10000;
constexpr int DataFieldFontPixels = 11;
constexpr int EntryLineFontPixels = 13;

// Returns the same pointer with its own type, so callers keep the control's full interface.
template <typename W>
W* Place(W* w, const QString& name, int left, int top, int width, int height) {
    w->setObjectName(name);
    w->setGeometry(left, top, width, height);
    return w;
}
}  // namespace

QString InstalledFamily(const QStringList& candidates) {
    // A face installed by more than one foundry is listed as "Family [foundry]".
    QStringList installed = QFontDatabase::families();
    // A name such as "Family [foundry]" becomes "Family". foundry > 0 requires a name before the
    // bracket.
    for (QString& listed : installed) {
        const qsizetype foundry = listed.indexOf(QStringLiteral(" ["));
        if (foundry > 0 && listed.endsWith(QLatin1Char(']'))) listed.truncate(foundry);
    }
    for (const QString& family : candidates) {
        // Matching ignores case and the first candidate in list order wins. When none is
        // installed, the first is returned and Qt substitutes a face. candidates must hold at
        // least one name.
        if (installed.contains(family, Qt::CaseInsensitive)) return family;
    }
    return candidates.front();
}

QFont Tahoma(int pixelSize, bool bold) {
    // Where Tahoma is missing, a face of similar width rather than the
    // font configuration's wider stand-in.
    static const QString family = InstalledFamily({QStringLiteral("Tahoma"), QStringLiteral("Nimbus Sans"),
                                                   QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QGroupBox* Group(QWidget* parent, const QString& name, int left, int top, int width, int height) {
    return Place(new QGroupBox(parent), name, left, top, width, height);
}

QLabel* Label(QWidget* parent, const QString& text, int left, int top) {
    auto* l = new QLabel(text, parent);
    l->setFont(Tahoma(11));
    // adjustSize runs after the font is set, so the label fits its text.
    l->adjustSize();
    l->move(left, top);
    return l;
}

QLabel* CaptionLabel(QWidget* parent, const QString& text, int left, int top) {
    auto* l = new QLabel(text, parent);
    QFont f(InstalledFamily(
        {QStringLiteral("Times New Roman"), QStringLiteral("Nimbus Roman"), QStringLiteral("Liberation Serif")}));
    f.setPixelSize(16);
    l->setFont(f);
    l->setProperty("paneCaption", true);
    l->adjustSize();
    l->move(left, top);
    return l;
}

QLineEdit* Edit(QWidget* parent, const QString& name, int left, int top, int width, int height, const QString& text) {
    auto* e = Place(new QLineEdit(text, parent), name, left, top, width, height);
    e->setFont(Tahoma(DataFieldFontPixels));
    return e;
}

QLineEdit* EntryLine(QWidget* parent, const QString& name, const QString& hint) {
    // The entry line always sits at (3, 10) and is 297 px wide in its group.
    auto* e = Place(new QLineEdit(parent), name, 3, 10, 297, 25);
    e->setFont(Tahoma(EntryLineFontPixels));
    // Entries are never cut: the field's default limit would drop everything
    // past 32,767 characters of a long paste without a word.
    e->setMaxLength(std::numeric_limits<int>::max());
    if (!hint.isEmpty()) SetHint(e, hint);
    return e;
}

QComboBox* DropDown(QWidget* parent, const QString& name, int left, int top, int width, int height,
                    const QStringList& items, int index) {
    auto* c = Place(new QComboBox(parent), name, left, top, width, height);
    // The list is not editable, so only the listed items can be chosen.
    c->setEditable(false);
    c->setFont(Tahoma(DataFieldFontPixels));
    c->addItems(items);
    c->setCurrentIndex(index);
    return c;
}

QPushButton* ColumnButton(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width,
                          int height, bool enabled) {
    // Built by Button, then given a 13 px bold font in place of Button's 11 px one.
    auto* b = Button(parent, name, caption, left, top, width, height, enabled);
    b->setFont(Tahoma(13, true));
    return b;
}

QPushButton* Button(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width,
                    int height, bool enabled) {
    auto* b = Place(new QPushButton(caption, parent), name, left, top, width, height);
    b->setFont(Tahoma(11));
    b->setEnabled(enabled);
    // With autoDefault off, the button never becomes the default one pressed by Enter.
    b->setAutoDefault(false);
    return b;
}

TransferList* TransmitList(QWidget* parent, const QString& name) {
    // The transmit list (x 3) and the receive pane (x 187) sit side by side at y = 75, below the
    // captions placed at y = 52.
    auto* l = Place(new TransferList(parent), name, 3, 75, 183, 208);
    l->setFont(Tahoma(DataFieldFontPixels));
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    return l;
}

ReceiveMemo* ReceivePane(QWidget* parent, const QString& name, bool readOnly) {
    auto* p = Place(new ReceiveMemo(parent), name, 187, 75, 183, 208);
    p->setFont(Tahoma(DataFieldFontPixels));
    p->setReadOnly(readOnly);
    // The scroll bar is always shown, so the width left for text never changes as the pane fills.
    p->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return p;
}

// The tip stays up for 10 s and is shown through UseWrappedHints.
void SetHint(QWidget* control, const QString& hint) {
    control->setToolTip(hint);
    control->setToolTipDuration(HintMilliseconds);
    UseWrappedHints(control);
}

}  // namespace controls
