#include "platform/Version.h"

// The build passes the project's version to this file alone.
#ifndef KELVORA_VERSION
#error "KELVORA_VERSION is set by the build"
#endif

namespace Version {
QString text() { return QStringLiteral(KELVORA_VERSION); }
}
