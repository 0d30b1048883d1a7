// The QR code's vector picture as SVG, written by Qt SVG.
#include "printing/windows/QRCode.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>

// Returns an empty array unless the picture is a vector one; size and view box are both
// m_vectorSize, so one SVG unit is one pixel of the recorded picture.
QByteArray TQRCode::VectorSvg() const {
    if (m_picKind != PicVector) return {};
    QByteArray svg;
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator gen;
    gen.setOutputDevice(&buffer);
    gen.setSize(m_vectorSize);
    gen.setViewBox(QRect(QPoint(0, 0), m_vectorSize));
    gen.setResolution(96);
    gen.setTitle(QStringLiteral("QR code"));
    QPainter p(&gen);
    p.drawPicture(0, 0, m_vector);
    p.end();
    return svg;
}
