#include "log/LineStore.h"

#include <algorithm>

LineStore::LineStore() : startLow_{0} {}

qsizetype LineStore::HighPartAfterSteps(qsizetype line) const {
    return std::upper_bound(highSteps_.begin(), highSteps_.end(), line) - highSteps_.begin();
}

void LineStore::PushStart(qsizetype start) {
    const auto line = static_cast<qsizetype>(startLow_.size());
    while ((static_cast<qsizetype>(highSteps_.size()) + 1) << 32 <= start) highSteps_.push_back(line);
    startLow_.push_back(static_cast<std::uint32_t>(start));
}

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
        PushStart(text_.size());
    }
    const qsizetype start = text_.size();
    text_.append(line);
    text_.append(u'\n');
    // Lines inside `line` itself (a caller's embedded '\n') stay lines.
    for (qsizetype i = start; i < text_.size() - 1; ++i) {
        if (text_[i] == u'\n') PushStart(i + 1);
    }
    PushStart(text_.size());
}

void LineStore::Replace(qsizetype from, qsizetype to, QStringView insert) {
    from = std::clamp<qsizetype>(from, 0, text_.size());
    to = std::clamp<qsizetype>(to, from, text_.size());
    const qsizetype first = LineOf(from);
    text_.replace(from, to - from, insert.toString());
    RebuildStartsFrom(first);
}

void LineStore::SetText(QStringView text) {
    text_ = text.toString();
    startLow_.assign(1, 0);
    highSteps_.clear();
    RebuildStartsFrom(0);
}

void LineStore::Clear() {
    // A cleared pane gives its memory back.
    QString().swap(text_);
    std::vector<std::uint32_t>{0}.swap(startLow_);
    std::vector<qsizetype>().swap(highSteps_);
}

void LineStore::RebuildStartsFrom(qsizetype line) {
    startLow_.resize(static_cast<std::size_t>(line) + 1);
    while (!highSteps_.empty() && highSteps_.back() > line) highSteps_.pop_back();
    for (qsizetype i = LineStart(line); i < text_.size(); ++i) {
        if (text_[i] == u'\n') PushStart(i + 1);
    }
}

std::u16string LineStore::LogText() const {
    std::u16string log;
    log.reserve(static_cast<std::size_t>(text_.size() + LineCount()));
    for (const QChar ch : text_) {
        if (ch == u'\n') log += u'\r';
        log += ch.unicode();
    }
    return log;
}

std::size_t LineStore::ResidentBytes() const {
    return static_cast<std::size_t>(text_.capacity()) * sizeof(QChar) + startLow_.capacity() * sizeof(std::uint32_t) +
           highSteps_.capacity() * sizeof(qsizetype);
}
