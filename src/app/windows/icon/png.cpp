#include "app/windows/ProgramIcon.h"

#include <QPixmap>

// The pictures live in a static library's resources, which only an explicit
// call keeps in the program.
static void loadIconResource() { Q_INIT_RESOURCE(icon_png); }

namespace Startup {

QIcon programIcon() {
    loadIconResource();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap(QStringLiteral(":/icon/kelvora-%1.png").arg(size)));
    return icon;
}

} // namespace Startup
