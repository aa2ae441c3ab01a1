// Core with Qt.
#include <QString>
