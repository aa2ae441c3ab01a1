#pragma once
// Shows a control's hint in the hint style: wrapped at 240 pixels, blanks
// kept, for as long as the control's tool-tip duration says. The control's
// toolTip() stays the plain hint text.

class QWidget;

void UseWrappedHints(QWidget* control);
