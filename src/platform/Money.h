#pragma once
// Quantities and prices: four decimal places, stored as REAL rounded on every
// write so that equal quantities compare equal (lend 0.3, return 0.1 and 0.2:
// settled).

#include <QString>

namespace Money {

// The largest magnitude a number read by parse() may have.
constexpr double Limit = 1e12;

// A double holds whole numbers exactly only up to 2^53, so an amount (price ×
// quantity) keeps its four places exactly only below 2^53 ten-thousandths
// (about 900,719,925,474). Prices and quantities of lines, packs, articles
// and imports are bounded so that every amount stays well below that:
// 999,999.9999 × 99,999.9999 < 10^11.
constexpr double MaxPrice = 999999.9999;
constexpr double MaxQuantity = 99999.9999;
bool priceInRange(double v);     // |v| <= MaxPrice
bool quantityInRange(double v);  // |v| <= MaxQuantity
// "单价不能超过 999999.9999", "数量不能超过 99999.9999"
QString priceLimitText();
QString quantityLimitText();

double round4(double v);

// Text without binary noise: 0.3 -> "0.3", 10 -> "10", 12.5 -> "12.5", -2 -> "-2".
QString text(double v);

// Strict parse of a typed number: optional sign, digits, optional point and
// digits; blanks around it are allowed. No exponent, no thousands separators,
// nothing beyond Limit. Returns false (and leaves *out untouched) otherwise.
bool parse(const QString& s, double* out);

// Equality at four decimals.
bool equal(double a, double b);

} // namespace Money
