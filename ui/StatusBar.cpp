// The status bar: eight fixed-width panels addressed by index.

#include <QFrame>
#include <QLabel>
#include <QStatusBar>

#include "Controls.h"
#include "FormBuilders.h"
#include "Unit1.h"

namespace {
struct PanelSpec {
    int width;
    const char* text;
};
// 1: the author mark; 2: board status; 3: bus status; 4: receive mark;
// 5: transmit mark; 6: clock.
constexpr PanelSpec Panels[8] = {
    {26, ""},     {80, "     D O L M"}, {110, "No Device"}, {110, "STOPPED"},
    {50, "----"}, {50, "----"},         {55, "02:27:59"},   {25, ""},
};
constexpr int StatusBarHeight = 19;
}  // namespace

void BuildStatusBar(TForm1& f) {
    f.sStatusBar1 = new QStatusBar(&f);
    f.sStatusBar1->setObjectName(QStringLiteral("sStatusBar1"));
    f.sStatusBar1->setSizeGripEnabled(false);
    f.sStatusBar1->setFixedHeight(StatusBarHeight);
    // Panels sit side by side from the left edge at their own widths, like
    // the panels of a native status bar; the status bar's layout does not
    // manage them, so nothing stretches or adds spacing, and the last panel
    // is clipped at the window's edge.
    int left = 0;
    for (int i = 0; i < 8; ++i) {
        auto* panel = new QLabel(QString::fromLatin1(Panels[i].text), f.sStatusBar1);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setGeometry(left, 0, Panels[i].width, StatusBarHeight);
        left += Panels[i].width;
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setTextFormat(Qt::PlainText);
        panel->setFont(controls::Tahoma(11));
        f.StatusPanels[static_cast<std::size_t>(i)] = panel;
    }
    f.setStatusBar(f.sStatusBar1);
}

void TForm1::SetPanelText(int index, const QString& text) {
    StatusPanels.at(static_cast<std::size_t>(index))->setText(text);
}

QString TForm1::PanelText(int index) const { return StatusPanels.at(static_cast<std::size_t>(index))->text(); }
