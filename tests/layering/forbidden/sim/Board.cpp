// The simulated board with Qt.
#include <QTimer>
