/*
 * Keeps a pane's text in one QString and the offset of every line start in a LineStarts list; each
 * mutator edits the text and then brings the starts back in step, so line queries answer from
 * offsets alone. The list always holds at least the entry 0.
 */
#include "log/LineStore.h"

#include <algorithm>

LineStore::LineStore() { starts_.Push(0); }

qsizetype LineStore::LineEnd(qsizetype line) const {
    return line + 1 < LineCount() ? LineStart(line + 1) - 1 : text_.size();
}

QStringView LineStore::Line(qsizetype line) const {
    const qsizetype start = LineStart(line);
    return QStringView(text_).mid(start, LineEnd(line) - start);
}

qsizetype LineStore::LineOf(qsizetype pos) const {
    // The first line starting after `pos`, by bisection.
    qsizetype low = 0;
    qsizetype high = LineCount();
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (LineStart(middle) <= pos) low = middle + 1;
        else high = middle;
    }
    return low - 1;
}

void LineStore::Append(QStringView line) {
    if (!text_.isEmpty() && text_.back() != u'\n') {
        text_.append(u'\n');
        starts_.Push(text_.size());
    }
    const qsizetype start = text_.size();
    text_.append(line);
    text_.append(u'\n');
    // Lines inside `line` itself (a caller's embedded '\n') stay lines.
    for (qsizetype i = start; i < text_.size() - 1; ++i) {
        if (text_[i] == u'\n') starts_.Push(i + 1);
    }
    starts_.Push(text_.size());
}

void LineStore::Replace(qsizetype from, qsizetype to, QStringView insert) {
    from = std::clamp<qsizetype>(from, 0, text_.size());
    to = std::clamp<qsizetype>(to, from, text_.size());
    // Found before the edit, as starts before `from` stay valid and the rescan begins at this
    // line's start.
    const qsizetype first = LineOf(from);
    text_.replace(from, to - from, insert.toString());
    RebuildStartsFrom(first);
}

void LineStore::SetText(QStringView text) {
    text_ = text.toString();
    RebuildStartsFrom(0);
}

void LineStore::Clear() {
    // A cleared pane gives its memory back.
    QString().swap(text_);
    starts_.Release();
    // Restores the one empty open line every store holds.
    starts_.Push(0);
}

void LineStore::RebuildStartsFrom(qsizetype line) {
    // Keeps entries 0..line, which the edit left unchanged.
    starts_.Truncate(line + 1);
    for (qsizetype i = LineStart(line); i < text_.size(); ++i) {
        if (text_[i] == u'\n') starts_.Push(i + 1);
    }
}

std::u16string LineStore::LogText() const {
    std::u16string log;
    // Size plus line count covers one '\r' per '\n', as there are LineCount() - 1 of them.
    log.reserve(static_cast<std::size_t>(text_.size() + LineCount()));
    for (const QChar ch : text_) {
        if (ch == u'\n') log += u'\r';
        log += ch.unicode();
    }
    return log;
}

std::size_t LineStore::ResidentBytes() const {
    return static_cast<std::size_t>(text_.capacity()) * sizeof(QChar) + starts_.ResidentBytes();
}
