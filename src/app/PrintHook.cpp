/*
 * Keeps one print function for the whole process in a function-local static, which install
 * replaces and print calls, throwing DbError while it is empty.
 */
#include "app/PrintHook.h"

#include "platform/Db.h"

namespace PrintHook {
namespace {
PrintFn& service() {
    static PrintFn fn;
    return fn;
}
} // namespace

void install(PrintFn fn) { service() = std::move(fn); }

bool installed() { return static_cast<bool>(service()); }

void print(const QString& headerTable, const QString& number) {
    if (!service()) throw DbError(QStringLiteral("打印服务不可用：%1 %2").arg(headerTable, number));
    service()(headerTable, number);
}

} // namespace PrintHook
