#pragma once
// The program's icon: three stacked boxes on a blue tile, the picture the
// package installs into the desktop's icon theme. Drawn from that SVG where
// Qt SVG is part of the build (icon/svg.cpp), else taken from the same
// picture rendered to PNG at each size (icon/png.cpp).

#include <QIcon>

namespace Startup {
QIcon programIcon();
}
