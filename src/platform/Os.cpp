#include "platform/Os.h"

namespace Os {

bool isUncPath(const QString& path) {
    auto slash = [](QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); };
    if (path.size() < 5 || !slash(path[0]) || !slash(path[1]) || slash(path[2])) return false;
    // "\\?\C:\..." and "\\.\C:" name local files; "\\?\UNC\server\share" a share.
    if (path[2] == QLatin1Char('?') || path[2] == QLatin1Char('.')) {
        if (path.size() < 4 || !slash(path[3])) return false;
        return path.mid(4, 4).compare(QLatin1String("UNC"), Qt::CaseInsensitive) == 0 ||
               path.mid(4).startsWith(QLatin1String("UNC\\"), Qt::CaseInsensitive) ||
               path.mid(4).startsWith(QLatin1String("UNC/"), Qt::CaseInsensitive);
    }
    // A server name, then a separator and a share name.
    int i = 2;
    while (i < path.size() && !slash(path[i])) ++i;
    return i < path.size() - 1 && !slash(path[i + 1]);
}

} // namespace Os
