#pragma once
// kelvora-tool booking-client: one of several programs booking into the same
// database at once (the concurrency test and bench/concurrent_booking.sh run
// it). Not listed in the usage: it writes made-up documents.

#include <QStringList>

// booking-client DIR --setup: two storages, twenty articles with stock, a
// supplier and a loan that every client returns against.
// booking-client DIR --client N --documents M: M documents of every kind
// (purchases, returns to the supplier, requisitions, loans, returns of the
// shared loan and of the client's own, transfers, write-offs, surpluses,
// requests), drawn from N, against those articles; prints "saved S" and
// "refused R" (refused: the save's own refusals, a shortage, a return past
// what was lent). Exit 0 when every document was either saved or refused.
int toolBookingClient(const QStringList& args);
