#include "log/PaneLines.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

std::vector<std::u16string> TransmitLines(const QListWidget& list) {
    std::vector<std::u16string> lines;
    lines.reserve(static_cast<std::size_t>(list.count()));
    for (int row = 0; row < list.count(); ++row) {
        lines.push_back(list.item(row)->text().toStdU16String());
    }
    return lines;
}

std::vector<std::u16string> ReceiveLines(const QPlainTextEdit& pane) {
    std::vector<std::u16string> lines;
    const QTextDocument* document = pane.document();
    if (document->isEmpty()) {
        return lines;
    }
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QStringList parts = block.text().split(QChar::LineSeparator);
        for (const QString& part : parts) {
            lines.push_back(part.toStdU16String());
        }
    }
    return lines;
}
