// A build without Qt SVG (the Windows edition) writes no SVG: the clipboard
// offers the QR code's vector picture as an image, which is what Windows
// programs paste.
#include "printing/windows/QRCode.h"

QByteArray TQRCode::VectorSvg() const { return {}; }
