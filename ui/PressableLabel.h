#pragma once
// A label that reports mouse presses (any button), releases and the pointer
// leaving it.

#include <QLabel>
#include <functional>

class PressableLabel : public QLabel {
public:
    explicit PressableLabel(const QString& text, QWidget* parent = nullptr) : QLabel(text, parent) {}

    std::function<void()> onMouseDown;
    std::function<void()> onMouseUp;
    std::function<void()> onMouseLeave;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
};
