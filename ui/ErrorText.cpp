/*
 * Adds a full stop to an error message unless it ends in '.' or a lower character.
 */
#include "ErrorText.h"

QString ErrorBoxText(const QString& message) {
    if (message.isEmpty() || message.back() <= QChar(u'.')) return message;
    return message + QChar(u'.');
}
