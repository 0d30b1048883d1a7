#include "app/windows/ProgramIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// The icon's picture lives in a static library's resources, which only an
// explicit call keeps in the program.
static void loadIconResource() { Q_INIT_RESOURCE(kelvora); }

namespace Startup {

QIcon programIcon() {
    loadIconResource();
    QSvgRenderer svg(QStringLiteral(":/kelvora.svg"));
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        svg.render(&p);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace Startup
