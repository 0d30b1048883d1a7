#pragma once
// Code 39 barcodes, drawn by the program itself.
//
// A symbol is the start character "*", the characters of the code and the
// stop character "*". Each character is five bars and four spaces, three of
// the nine wide; characters are parted by one narrow space. Wide elements are
// three narrow modules (the ratio that still reads when a printer's dots
// round a bar by one dot either way), so a character takes 15 modules plus
// the 1-module gap. The code carries the 43 characters 0-9, A-Z, space and - . $ / + %;
// lower-case letters are upper-cased first. No check character is added:
// scanners in their usual setting read Code 39 without one and would hand a
// mod-43 character on as part of the code.
//
// The narrow module is 0.254 mm (a hundredth of an inch): 3 dots at 300 dots
// per inch, 6 at 600, 2.03 at a thermal printer's 203, so a PDF rasterises
// into bars of whole or nearly whole dots. A printer draws it as the whole
// number of its dots that does not exceed 0.254 mm (2 dots at 203 dpi, see
// Reports::moduleDots); a code that does not fit the label's printable width at the
// full module is not drawn as a barcode.

#include <QString>

#include <utility>
#include <vector>

namespace Code39 {

// One narrow module in millimetres.
constexpr double ModuleMm = 0.254;
// A wide element in narrow modules.
constexpr int WideModules = 3;
// Light margin required before the first and after the last bar, in modules.
constexpr int QuietModules = 10;

// The characters a code may hold (after upper-casing).
const QString& alphabet();

// The code as it is encoded: upper-cased.
QString normalised(const QString& code);
// True when every character of the normalised code is one of the 43.
bool canEncode(const QString& code);

// The nine elements of one character (bar, space, bar, ... bar), each 1
// (narrow) or WideModules (wide) modules; empty for a character outside the code.
std::vector<int> pattern(QChar c);

// The dark bars of the whole symbol (start, code, stop) as (left, width) in
// modules from the first bar; empty when the code cannot be encoded.
std::vector<std::pair<int, int>> bars(const QString& code);

// Width of the symbol of a code of n characters without quiet zones, in modules.
constexpr int symbolModules(int n) { return (n + 2) * (6 + 3 * WideModules + 1) - 1; }
// Width with both quiet zones, in millimetres.
constexpr double widthMm(int n) { return (symbolModules(n) + 2 * QuietModules) * ModuleMm; }
// The longest code whose symbol with its quiet zones fits the width.
int longestFitting(double widthMm);


} // namespace Code39
