#pragma once
// GBK, the code page every text of the system is counted, stored and compared in.
// Qt strings are UTF-16; these helpers give their GBK bytes (through glibc iconv)
// and back. A character that has no GBK form becomes '?' in the bytes.

#include <QByteArray>
#include <QString>

namespace Gbk {

// The GBK bytes of text. Characters without a GBK form become a single '?';
// *lossless (when given) tells whether every character had one.
QByteArray encode(const QString& text, bool* lossless = nullptr);

// The text of GBK bytes; an invalid sequence becomes U+FFFD.
QString decode(const QByteArray& bytes);

// Number of bytes text takes in GBK (a Chinese character counts two).
int byteLength(const QString& text);

// How a length limit is told to the user. Every text limit of the program
// is counted this way, in GBK bytes, a Chinese character taking two and a
// Latin letter or digit one: for 50 bytes "25 个汉字（50 个字节）".
QString limitText(int bytes);

// The longest prefix of text whose GBK form has at most maxBytes bytes;
// a character is never cut in half.
QString truncateToBytes(const QString& text, int maxBytes);

// Sorting in GBK order without converting every text: for each character of
// the basic plane, its GBK form as one number (a byte below 0x80 as itself,
// two bytes as lead * 256 + trail; '?' for a character without a GBK form;
// ASCII capitals as their small letters, so case is ignored as the text
// columns ignore it).
// Comparing texts character by character through this table orders them as
// their GBK bytes do. Built once, on first use.
const quint16* sortKeyTable();
// The GBK order key of a text: two bytes per character, big-endian, so that
// comparing keys byte by byte orders the texts as the GBK collation does.
QByteArray sortKey(const QString& text);

} // namespace Gbk
