#pragma once
// The transmit list of a bus page. A mouse press (any button, single or
// double) is first handled by the list itself (only a left press moves the
// selection), so the row pressed with the left button is already
// selected, and then reported through onMouseDown.

#include <QListWidget>
#include <functional>

class TransferList : public QListWidget {
public:
    explicit TransferList(QWidget* parent = nullptr) : QListWidget(parent) {}

    std::function<void()> onMouseDown;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
