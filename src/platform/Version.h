#pragma once
// The program's version, as the build names it ("5.9.0.5").

#include <QString>

namespace Version {
QString text();
}
