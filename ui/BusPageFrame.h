#pragma once
// The three group boxes every bus page has: the settings column, the
// transfer group (entry line, Send, both panes) and the button strip.

class QGroupBox;
class QWidget;

struct BusPageFrame {
    QGroupBox* settings = nullptr;
    QGroupBox* transfer = nullptr;
    QGroupBox* buttons = nullptr;
};

BusPageFrame MakeBusPageFrame(QWidget* page);
