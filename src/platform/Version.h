#pragma once
// The program's version, as the build names it: the version ("5.9.0.5") and
// the build number (the count of commits it was built from), so that two
// workstations running two builds of one version can be told apart.

#include <QString>

namespace Version {
// "5.9.0.5"
QString number();
// "361"; "0" for a build from sources without their history.
QString build();
// "5.9.0.5 构建 361": what the About box and --version show.
QString text();
}
