#pragma once
// The text of a receive pane, kept compactly: one UTF-16 buffer holding the
// lines separated by '\n', and the start of every line. The last line is the
// one still open: lines the program appends are closed at once (the buffer
// then ends in '\n' and the open line is empty), text typed without a line
// end stays open. A value of a few characters costs the characters plus a
// four-byte offset, instead of a text block per line.

#include <QString>
#include <QStringView>
#include <string>

#include "log/LineStarts.h"

class LineStore {
public:
    LineStore();

    // Appends `line` as a closed line after the text. An open last line that
    // holds text is closed first, so the new line always starts a line.
    void Append(QStringView line);
    // Replaces the characters [from, to) with `insert` (an edit by the user).
    void Replace(qsizetype from, qsizetype to, QStringView insert);
    void SetText(QStringView text);
    void Clear();

    // The whole text: lines separated by '\n'.
    const QString& Text() const { return text_; }
    qsizetype Size() const { return text_.size(); }
    // At least one line: an empty store holds one empty open line.
    qsizetype LineCount() const { return starts_.Size(); }
    qsizetype LineStart(qsizetype line) const { return starts_.At(line); }
    // Position just past the line's last character (its '\n' or the end).
    qsizetype LineEnd(qsizetype line) const;
    QStringView Line(qsizetype line) const;
    // The line holding position `pos` (0..Size()).
    qsizetype LineOf(qsizetype pos) const;

    // The text as a log holds it: every closed line ends in CR LF, an open
    // last line is written as typed, without a line end.
    std::u16string LogText() const;

    // Bytes held for the text and the line starts (capacity included).
    std::size_t ResidentBytes() const;

private:
    void RebuildStartsFrom(qsizetype line);

    QString text_;
    LineStarts starts_;
};
