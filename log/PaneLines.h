#pragma once
// The lines of a page's transmit list and receive pane, as the log writes them.

#include <string>
#include <vector>

class QListWidget;
class QPlainTextEdit;

std::vector<std::u16string> TransmitLines(const QListWidget& list);

// One entry per visible line of the pane: every paragraph, split again at soft
// line breaks. An empty pane has no lines.
std::vector<std::u16string> ReceiveLines(const QPlainTextEdit& pane);
