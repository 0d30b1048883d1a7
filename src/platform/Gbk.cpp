/*
 * Converts between Qt's UTF-16 text and GBK bytes through iconv, and derives byte lengths,
 * byte-bounded truncation and GBK sort keys from that conversion. encode and decode reuse
 * per-thread iconv descriptors and reset each one before use, so no shift state carries over from
 * an earlier call. Texts without bytes at or above 0x80 skip iconv entirely. byteLength,
 * truncateToBytes and the sort-key table are all built on encode, so a character without a GBK
 * form counts everywhere as one '?'.
 */
#include "platform/Gbk.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

// iconv descriptors are not thread-safe; the program has one UI thread, but
// benchmarks and tests may call from others, so each thread keeps its own.
struct Converter {
    iconv_t cd;
    Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {
        // iconv_open reports failure as (iconv_t)-1, not null; throwing here leaves no descriptor
        // to close.
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
};

// The descriptor is opened on the thread's first call and closed when that thread exits.
Converter& toGbk() { thread_local Converter c("GBK", "UTF-16LE"); return c; }
Converter& fromGbk() { thread_local Converter c("UTF-16LE", "GBK"); return c; }

bool isAsciiOnly(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 0x80) return false;
    return true;
}

} // namespace

namespace Gbk {

QByteArray encode(const QString& text, bool* lossless) {
    if (lossless) *lossless = true;
    if (isAsciiOnly(text)) return text.toLatin1();

    // Converts the whole text in one call; a character without a GBK form
    // stops iconv, becomes '?' and the conversion goes on after it.
    const qsizetype n = text.size();
    // A GBK character takes at most two bytes and each '?' one, so two bytes per UTF-16 unit
    // always suffice; the 4 is slack.
    QByteArray out(n * 2 + 4, Qt::Uninitialized);
    iconv_t cd = toGbk().cd;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const char16_t* data = reinterpret_cast<const char16_t*>(text.utf16());
    char* inp = reinterpret_cast<char*>(const_cast<char16_t*>(data));
    size_t inLeft = static_cast<size_t>(n) * 2;
    char* outp = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    while (inLeft > 0) {
        size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        if (r != static_cast<size_t>(-1)) break;
        // EILSEQ or EINVAL: the character at inp has no GBK form.
        const qsizetype at = (reinterpret_cast<const char16_t*>(inp) - data);
        // A valid surrogate pair is skipped whole as one '?', a lone surrogate as one unit: "a😀b"
        // encodes as 'a', '?', 'b'.
        const qsizetype units = (QChar::isHighSurrogate(data[at]) && at + 1 < n && QChar::isLowSurrogate(data[at + 1])) ? 2 : 1;
        *outp++ = '?';
        --outLeft;
        if (lossless) *lossless = false;
        inp += units * 2;
        // std::min keeps the unsigned count from wrapping should it hold less than the skipped
        // units.
        inLeft -= std::min(inLeft, static_cast<size_t>(units * 2));
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.truncate(outp - out.data());
    return out;
}

QString decode(const QByteArray& bytes) {
    bool ascii = true;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) { ascii = false; break; }
    if (ascii) return QString::fromLatin1(bytes);

    QString out;
    iconv_t cd = fromGbk().cd;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        // A lead byte 0x81–0xFE takes its follower; a last lone byte goes alone. Bytes B0 A1 41
        // are read as the pair B0 A1, then 41.
        int len = (b >= 0x81 && b <= 0xFE && i + 1 < n) ? 2 : 1;
        char in[2] = {bytes[i], len == 2 ? bytes[i + 1] : '\0'};
        char* inp = in;
        size_t inLeft = len;
        char16_t u[4];
        char* outp = reinterpret_cast<char*>(u);
        size_t outLeft = sizeof u;
        size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        // An unreadable pair yields one U+FFFD for both bytes, and the reset lets the next
        // character start clean.
        if (r == static_cast<size_t>(-1)) {
            out.append(QChar(0xFFFD));
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        } else {
            out.append(QString::fromUtf16(u, (reinterpret_cast<char16_t*>(outp) - u)));
        }
        i += len;
    }
    return out;
}

int byteLength(const QString& text) {
    return static_cast<int>(encode(text).size());
}

QString limitText(int bytes) {
    // Counts two bytes per Chinese character: 20 gives "10 个汉字（20 个字节）".
    return QStringLiteral("%1 个汉字（%2 个字节）").arg(bytes / 2).arg(bytes);
}

QString truncateToBytes(const QString& text, int maxBytes) {
    if (maxBytes <= 0) return QString();
    // ASCII takes one byte per character, so characters and bytes coincide.
    if (isAsciiOnly(text)) return text.left(maxBytes);
    int used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        int units = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        int w = static_cast<int>(encode(text.mid(i, units)).size());
        // The text stops before the first character that would not fit whole: "中文" with maxBytes 3
        // keeps "中", since adding "文" would need 4 bytes.
        if (used + w > maxBytes) break;
        used += w;
        i += units;
    }
    return text.left(i);
}

const quint16* sortKeyTable() {
    // A function-local static is built once, even with several threads calling.
    static const std::vector<quint16> keys = [] {
        std::vector<quint16> k(0x10000, quint16('?'));
        // ASCII letters without regard to case, as the text columns compare them.
        for (char16_t c = 0; c < 0x80; ++c) k[c] = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            if (c >= 0xD800 && c < 0xE000) continue;
            const QByteArray g = encode(QString(QChar(static_cast<char16_t>(c))));
            // The lead byte goes high, so comparing the numbers orders characters as their GBK
            // bytes do.
            if (g.size() == 2) k[c] = static_cast<quint16>((static_cast<quint8>(g[0]) << 8) | static_cast<quint8>(g[1]));
            else if (g.size() == 1) k[c] = static_cast<quint8>(g[0]);
        }
        return k;
    }();
    return keys.data();
}

QByteArray sortKey(const QString& text) {
    const quint16* keys = sortKeyTable();
    QByteArray out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        quint16 k = keys[c.unicode()];
        // A character outside the basic plane has no GBK form: one '?'.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            k = quint16('?');
            ++i;
        }
        // Big-endian: comparing these bytes in order matches comparing the keys as numbers; 'a'
        // becomes 00 61.
        out.append(static_cast<char>(k >> 8));
        out.append(static_cast<char>(k & 0xFF));
    }
    return out;
}

} // namespace Gbk
