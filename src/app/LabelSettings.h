#pragma once
// The settings of the article labels that every user shares, kept in the
// database beside the documents' print titles (SDJ, under the key "QRText").
//
// The text encoding of the QR labels: GBK, the system's own (the default; the
// reader must know it is GBK), or UTF-8 with an ECI header saying so, which a
// phone's scanner reads without mojibake.

class Db;

namespace LabelSettings {

enum class QrEncoding { Gbk, Utf8 };

// The stored choice; GBK when none is stored or the stored one is unknown.
QrEncoding qrEncoding(Db& db);
// Stores the choice; runs in the caller's transaction.
void setQrEncoding(Db& db, QrEncoding encoding);

} // namespace LabelSettings
