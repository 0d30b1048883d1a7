/*
 * Hashes and checks program passwords in libsodium's Argon2id string form. Both hash and matches
 * fold ASCII capitals through folded and hand over the UTF-8 bytes, so a password typed in another
 * case still matches. ready calls sodium_init only once, keeping its result in a static, and
 * throws DbError on every later call if it failed. light is a process-wide flag that makes later
 * hashes take the library's least cost.
 */
#include "platform/PasswordHash.h"

#include "platform/Db.h"

#include <sodium.h>

namespace PasswordHash {

namespace {
void ready() {
    static const int rc = sodium_init();
    if (rc < 0) throw DbError(QStringLiteral("密码加密组件（libsodium）无法初始化"));
}
bool& light() {
    static bool l = false;
    return l;
}
} // namespace

QString folded(const QString& password) {
    QString out = password;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}

QString hash(const QString& password) {
    ready();
    const QByteArray utf8 = folded(password).toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The interactive cost: a few tenths of a second and 64 MiB per hash.
    const unsigned long long ops = light() ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = light() ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()), ops, mem) != 0)
        throw DbError(QStringLiteral("密码加密失败（内存不足），密码没有保存"));
    return QString::fromLatin1(out);
}

void useLightCostForTests() { light() = true; }

bool isHash(const QString& stored) { return stored.startsWith(QLatin1String("$argon2id$")); }

bool matches(const QString& password, const QString& stored) {
    // A value at least crypto_pwhash_STRBYTES characters long cannot be a string the library made,
    // so it is refused before it is passed on.
    if (!isHash(stored) || stored.size() >= int(crypto_pwhash_STRBYTES)) return false;
    ready();
    const QByteArray utf8 = folded(password).toUtf8();
    const QByteArray h = stored.toLatin1();
    return crypto_pwhash_str_verify(h.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size())) == 0;
}

} // namespace PasswordHash
