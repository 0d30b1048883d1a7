/*
 * Encodes Code 39 symbols. A table maps each of the 44 characters (the 43 of the code plus '*') to
 * its nine-element narrow/wide pattern, and pattern turns that into module widths. bars wraps the
 * normalised code in start and stop characters and lays out the bars of each character in turn.
 * longestFitting counts upward through widthMm.
 */
#include "printing/Code39.h"

namespace Code39 {

namespace {

// The characters in table order and their patterns: nine elements, bar first,
// '1' for a wide element.
struct Entry {
    char c;
    const char* wide;
};
constexpr Entry kTable[] = {
    {'0', "000110100"}, {'1', "100100001"}, {'2', "001100001"}, {'3', "101100000"}, {'4', "000110001"},
    {'5', "100110000"}, {'6', "001110000"}, {'7', "000100101"}, {'8', "100100100"}, {'9', "001100100"},
    {'A', "100001001"}, {'B', "001001001"}, {'C', "101001000"}, {'D', "000011001"}, {'E', "100011000"},
    {'F', "001011000"}, {'G', "000001101"}, {'H', "100001100"}, {'I', "001001100"}, {'J', "000011100"},
    {'K', "100000011"}, {'L', "001000011"}, {'M', "101000010"}, {'N', "000010011"}, {'O', "100010010"},
    {'P', "001010010"}, {'Q', "000000111"}, {'R', "100000110"}, {'S', "001000110"}, {'T', "000010110"},
    {'U', "110000001"}, {'V', "011000001"}, {'W', "111000000"}, {'X', "010010001"}, {'Y', "110010000"},
    {'Z', "011010000"}, {'-', "010000101"}, {'.', "110000100"}, {' ', "011000100"}, {'$', "010101000"},
    {'/', "010100010"}, {'+', "010001010"}, {'%', "000101010"}, {'*', "010010100"},
};

const Entry* find(QChar c) {
    // Characters beyond ASCII never match, so toLatin1 below only ever compares ASCII.
    if (c.unicode() > 0x7F) return nullptr;
    for (const Entry& e : kTable)
        if (e.c == c.toLatin1()) return &e;
    return nullptr;
}

} // namespace

const QString& alphabet() {
    static const QString a = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%");
    return a;
}

QString normalised(const QString& code) {
    QString s = code;
    for (QChar& c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
    return s;
}

bool canEncode(const QString& code) {
    for (QChar c : normalised(code))
        if (!alphabet().contains(c)) return false;
    return true;
}

std::vector<int> pattern(QChar c) {
    const Entry* e = find(c);
    if (!e) return {};
    std::vector<int> out;
    // Each '1' becomes WideModules (3) and each '0' becomes 1, so three wide elements make 6 + 9 =
    // 15 modules per character.
    for (int i = 0; i < 9; ++i) out.push_back(e->wide[i] == '1' ? WideModules : 1);
    return out;
}

std::vector<std::pair<int, int>> bars(const QString& code) {
    if (!canEncode(code)) return {};
    // '*' is absent from alphabet(), so a code cannot hold one; it appears only as start and stop.
    const QString symbol = QLatin1Char('*') + normalised(code) + QLatin1Char('*');
    std::vector<std::pair<int, int>> out;
    int x = 0;
    for (QChar c : symbol) {
        const std::vector<int> p = pattern(c);
        for (int i = 0; i < 9; ++i) {
            // Even elements are bars and are recorded; odd ones are spaces and only advance x.
            // Example: for "A" the symbol has three characters, 3 × 16 − 1 = 47 modules; the gap
            // added after the stop character moves x but adds no bar.
            if (i % 2 == 0) out.emplace_back(x, p[i]);
            x += p[i];
        }
        x += 1;  // the narrow gap between characters
    }
    return out;
}

int longestFitting(double width) {
    int n = 0;
    while (widthMm(n + 1) <= width + 1e-9) ++n;
    return n;
}

} // namespace Code39
