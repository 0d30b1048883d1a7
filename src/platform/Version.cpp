#include "platform/Version.h"

// The build passes the project's version and build number to this file alone.
#if !defined(KELVORA_VERSION) || !defined(KELVORA_BUILD)
#error "KELVORA_VERSION and KELVORA_BUILD are set by the build"
#endif

namespace Version {
QString number() { return QStringLiteral(KELVORA_VERSION); }
QString build() { return QStringLiteral(KELVORA_BUILD); }
QString text() { return number() + QStringLiteral(" 构建 ") + build(); }
}
