/*
 * Installs a filter on a control that catches its tool-tip event and shows the hint as escaped,
 * wrapping rich text in place of Qt's plain tip.
 */
#include "HintDisplay.h"

#include <QEvent>
#include <QHelpEvent>
#include <QObject>
#include <QToolTip>
#include <QWidget>

namespace {

class WrappedHintFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip) return false;
        auto* control = qobject_cast<QWidget*>(watched);
        if (!control || control->toolTip().isEmpty()) return false;  // no hint: nothing shows
        // A ToolTip event is a QHelpEvent carrying the pointer's global position, and the hint is
        // HTML-escaped so its characters show as typed.
        const auto* help = static_cast<QHelpEvent*>(event);
        // Rich text makes the tip wrap at its maximum width; pre-wrap keeps
        // the hint's double blanks.
        const QString html = QStringLiteral("<p style=\"white-space:pre-wrap\">") + control->toolTip().toHtmlEscaped() +
                             QStringLiteral("</p>");
        // Returning true keeps Qt from also showing its own plain tip, and the control's tool-tip
        // duration still sets how long this one stays.
        QToolTip::showText(help->globalPos(), html, control, QRect(), control->toolTipDuration());
        return true;
    }
};

}  // namespace

void UseWrappedHints(QWidget* control) {
    static const char* const FilterName = "wrappedHintFilter";
    // The named child marks a filter that is already installed, so a second call does not add a
    // second filter that would show the tip twice.
    if (control->findChild<QObject*>(QLatin1String(FilterName), Qt::FindDirectChildrenOnly)) return;
    auto* filter = new WrappedHintFilter(control);
    filter->setObjectName(QLatin1String(FilterName));
    control->installEventFilter(filter);
}
