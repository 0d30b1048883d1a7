/*
 * A widget that shows the QR symbols of its Code text, using a qr::Encoder for the data and a
 * qr::Matrix for the modules of one symbol at a time. Most setters check their value, store it and
 * call PaintSymbol. PaintSymbol splits the data, checks the parameters, then builds symbols
 * 1..Count in turn and paints each into a grid cell, Column cells to a row. The painting goes onto
 * a bitmap or is recorded into a QPicture. Without Match the bitmap is turned back to its
 * unrotated state before painting and turned again afterwards. With clipboard watching on, each
 * later change of the clipboard's text becomes the Code.
 */
#include "printing/windows/QRCode.h"

#include "platform/Guard.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>

#include <algorithm>
#include <exception>

#include "platform/Gbk.h"

namespace {

// Every bitmap uses this 32-bit format with alpha, so transparent fills work and rotated can read
// each pixel as one QRgb.
constexpr QImage::Format kBitmapFormat = QImage::Format_ARGB32;

} // namespace

TQRCode::TQRCode(QWidget* owner)
    : QWidget(owner), m_matrix(std::make_unique<qr::Matrix>()) {
    setObjectName(QStringLiteral("QRCode"));
    resize(100, 100);
}

TQRCode::~TQRCode() {
    // Disconnects from the clipboard when watching was on.
    setClipWatch(false);
}

// ---------------------------------------------------------------- properties

void TQRCode::decodeCode() {
    // The code is converted to GBK bytes before the escapes are decoded. When the decoding fails
    // (for example an unclosed "~41"), the bytes are taken as they stand and BinaryOperation is
    // switched off to match.
    if (!m_enc.decodeEscapes(Gbk::encode(m_code), m_binaryOperation)) m_binaryOperation = false;
}

void TQRCode::setCode(const QString& code) {
    // OnChangeCode fires while the old code is still in place, and OnChangedCode fires only after
    // the new code has been painted.
    DoChangeCode();
    m_code = code;
    decodeCode();
    PaintSymbol();
    DoChangedCode();
}

void TQRCode::setBinaryOperation(bool on) {
    // Turning the flag on can be undone at once by decodeCode when the current code's escapes do
    // not decode.
    m_binaryOperation = on;
    decodeCode();
    PaintSymbol();
}

void TQRCode::setMode(TQRMode mode) {
    // The encoder also clamps Count for the new mode (single gives 1, connect 2..16, plus
    // 2..1024), so the repaint shows that change too.
    if (!m_enc.setMode(static_cast<int>(mode))) return;
    PaintSymbol();
}

void TQRCode::setCount(int count) {
    if (!m_enc.setCount(count)) return;
    PaintSymbol();
}

void TQRCode::setColumn(int column) {
    // Column is the number of symbols per grid row, in the same range as Count.
    if (column < 1 || column > 1024) return;
    m_column = column;
    PaintSymbol();
}

void TQRCode::setNumbering(TNumbering numbering) {
    if (numbering < nbrNone || numbering > nbrIfVoid) return;
    m_numbering = numbering;
    // Numbering only affects the comments of several symbols, so a single symbol needs no repaint.
    if (Count() > 1) PaintSymbol();
}

void TQRCode::setCommentUp(const QString& text) {
    m_commentUp = text;
    PaintSymbol();
}

void TQRCode::setCommentUpLoc(TLocation loc) {
    if (loc < locLeft || loc > locRight) return;
    m_commentUpLoc = loc;
    // The location matters only when there is a comment to place.
    if (!m_commentUp.isEmpty()) PaintSymbol();
}

void TQRCode::setCommentDown(const QString& text) {
    m_commentDown = text;
    PaintSymbol();
}

void TQRCode::setCommentDownLoc(TLocation loc) {
    if (loc < locLeft || loc > locRight) return;
    m_commentDownLoc = loc;
    if (!m_commentDown.isEmpty()) PaintSymbol();
}

// Side in pixels: the modules plus a four-module quiet zone on each side, times the magnification.
// For example, version 1 (21 modules) at Pxmag 3 gives (21 + 8) * 3 = 87.
int TQRCode::SymbolWidth() const { return (qr::versionInfo(Version()).modules + 8) * m_pxmag; }
int TQRCode::SymbolHeight() const { return SymbolWidth(); }
int TQRCode::QuietZone() const { return 4 * m_pxmag; }
// The S sizes add the spacing around one symbol; the A sizes cover the whole grid. Count 5 with
// Column 2 gives min(5, 2) = 2 cells across and (5 + 1) / 2 = 3 rows.
int TQRCode::SymbolWidthS() const { return SymbolWidth() + m_spaceLeft + m_spaceRight; }
int TQRCode::SymbolHeightS() const { return SymbolHeight() + m_spaceUp + m_spaceDown; }
int TQRCode::SymbolWidthA() const { return std::min(Count(), m_column) * SymbolWidthS(); }
int TQRCode::SymbolHeightA() const { return (Count() + m_column - 1) / m_column * SymbolHeightS(); }

// Negative offsets and spacings are ignored, with no repaint.
#define KELVORA_QR_NONNEGATIVE_SETTER(name, member) \
    void TQRCode::name(int v) {                     \
        if (v < 0) return;                          \
        member = v;                                 \
        PaintSymbol();                              \
    }
KELVORA_QR_NONNEGATIVE_SETTER(setSymbolLeft, m_symbolLeft)
KELVORA_QR_NONNEGATIVE_SETTER(setSymbolTop, m_symbolTop)
KELVORA_QR_NONNEGATIVE_SETTER(setSymbolSpaceUp, m_spaceUp)
KELVORA_QR_NONNEGATIVE_SETTER(setSymbolSpaceDown, m_spaceDown)
KELVORA_QR_NONNEGATIVE_SETTER(setSymbolSpaceLeft, m_spaceLeft)
KELVORA_QR_NONNEGATIVE_SETTER(setSymbolSpaceRight, m_spaceRight)
#undef KELVORA_QR_NONNEGATIVE_SETTER

void TQRCode::setVersion(int v) {
    if (!m_enc.setVersion(v)) return;
    PaintSymbol();
}

void TQRCode::setEmode(int mode) {
    if (!m_enc.setEmode(mode)) return;
    PaintSymbol();
}

void TQRCode::setEclevel(int level) {
    if (!m_enc.setEclevel(level)) return;
    PaintSymbol();
}

void TQRCode::setMasktype(int mask) {
    if (!m_enc.setMasktype(mask)) return;
    PaintSymbol();
}

// Per-symbol capacity for the version and level, in the resolved mode or in alphanumeric when no
// mode has been resolved yet, times the number of symbols.
int TQRCode::Capacity() const {
    const int mode = EmodeR() < 0 ? qr::ModeAlnum : EmodeR();
    return qr::versionInfo(Version()).level[Eclevel()].capacity[mode] * Count();
}

void TQRCode::setPxmag(int v) {
    // The magnification is 1..10 pixels per module.
    if (v < 1 || v > 10) return;
    m_pxmag = v;
    PaintSymbol();
}

void TQRCode::setAngle(int v) {
    // Only right angles are accepted; any other value is ignored.
    if (v != 0 && v != 90 && v != 180 && v != 270) return;
    m_angle = v;
    PaintSymbol();
}

void TQRCode::setReverse(bool on) {
    m_reverse = on;
    PaintSymbol();
}

QStringList TQRCode::PBM() const {
    // Built from the split made by the last PaintSymbol; no new split is made here.
    return m_enc.buildPbm(m_pxmag);
}

void TQRCode::setMatch(bool on) {
    // Match and Transparent exclude each other. Without Match, the picture kind falls back to
    // bitmap.
    m_match = on;
    if (on) m_transparent = false;
    else m_symbolPicture = picBMP;
    PaintSymbol();
}

void TQRCode::setComFont(const QFont& font) {
    // Passing the control's own font object is a no-op, which avoids a needless repaint.
    if (&font == &m_comFont) return;
    m_comFont = font;
    PaintSymbol();
}

void TQRCode::setTransparent(bool on) {
    m_transparent = on;
    if (on) {
        m_match = false;
        m_symbolPicture = picBMP;
    }
    PaintSymbol();
}

void TQRCode::setSymbolColor(const QColor& c) {
    m_symbolColor = c;
    PaintSymbol();
}

void TQRCode::setBackColor(const QColor& c) {
    m_backColor = c;
    PaintSymbol();
}

void TQRCode::setSymbolPicture(TPictures pic) {
    if (pic < picBMP || pic > picWMF) return;
    // Without Match only a bitmap is allowed: any other kind is stored as picBMP, and no repaint
    // follows.
    if (!m_match) {
        m_symbolPicture = picBMP;
        return;
    }
    m_symbolPicture = pic;
    PaintSymbol();
}

void TQRCode::setSymbolEnabled(bool on) {
    // Turning it off stops all painting, since PaintSymbol returns at once, but leaves the picture
    // in place. Turning it on repaints with any settings made in the meantime.
    if (on == m_symbolEnabled) return;
    m_symbolEnabled = on;
    if (on) PaintSymbol();
}

void TQRCode::setClearOption(bool on) {
    m_clearOption = on;
    // Clears at once when the last paint left no symbol displayed.
    if (on && !m_symbolDisped) ClearSymbol();
}

void TQRCode::setClipWatch(bool on) {
    if (on == m_clipWatch) return;
    m_clipWatch = on;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (on) {
        // The skip is armed before connecting, so the announcement that comes from joining is
        // swallowed.
        m_skipNext = true;
        if (clipboard) {
            connect(clipboard, &QClipboard::dataChanged, this, &TQRCode::DoClipboardChange);
            m_inChain = true;
            // Joining announces the clipboard's current content once; the
            // armed skip swallows that announcement, so only later changes
            // reach Code.
            DoClipboardChange();
        }
    } else if (m_inChain) {
        // Disconnects only when the earlier connect actually happened; with no clipboard present,
        // nothing was connected.
        if (clipboard) disconnect(clipboard, &QClipboard::dataChanged, this, &TQRCode::DoClipboardChange);
        m_inChain = false;
    }
}

// ---------------------------------------------------------------- events

void TQRCode::DoChangeCode() {
    // The code events fire only while symbols are enabled. m_watchActive tells the handler whether
    // the change came from the clipboard.
    if (m_symbolEnabled) emit OnChangeCode(this, m_watchActive);
}

void TQRCode::DoPaintSymbol() { emit OnPaintSymbol(this, m_watchActive); }

void TQRCode::DoPaintedSymbol() { emit OnPaintedSymbol(this, m_watchActive); }

void TQRCode::DoChangedCode() {
    if (m_symbolEnabled) emit OnChangedCode(this, m_watchActive);
}

void TQRCode::DoClipboardChange() {
    // Runs from Qt's event loop: a failure ends in the error box, as every handler's does.
    if (!guarded([this] { clipboardChanged(); })) m_watchActive = false;
}

void TQRCode::clipboardChanged() {
    // Exactly one notification is skipped after watching starts.
    if (m_skipNext) {
        m_skipNext = false;
        return;
    }
    // The flag is true only during the paste, so the code-change handlers can tell a clipboard
    // change apart.
    m_watchActive = true;
    PasteFromClipboard();
    m_watchActive = false;
}

// ---------------------------------------------------------------- picture

void TQRCode::setPicture(const QImage& image) {
    // Any recorded vector picture is dropped. A null image leaves no picture at all, and the
    // symbol is not repainted.
    m_bitmap = image.convertToFormat(kBitmapFormat);
    m_picKind = m_bitmap.isNull() ? PicNone : PicBitmap;
    m_vector = QPicture();
    update();
}

QImage TQRCode::RenderPicture() const {
    if (m_picKind == PicBitmap) return m_bitmap;
    // A vector picture is rendered onto a transparent image of its recorded size; with no usable
    // size, a null image is returned.
    if (m_picKind != PicVector || m_vectorSize.isEmpty()) return {};
    QImage img(m_vectorSize, kBitmapFormat);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.drawPicture(0, 0, m_vector);
    return img;
}

QSize TQRCode::sizeHint() const {
    if (m_picKind == PicBitmap) return m_bitmap.size();
    if (m_picKind == PicVector) return m_vectorSize;
    return size();
}

void TQRCode::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_picKind == PicBitmap) p.drawImage(0, 0, m_bitmap);
    else if (m_picKind == PicVector) p.drawPicture(0, 0, m_vector);
}

void TQRCode::ClearSymbol() {
    m_symbolDisped = false;
    m_picKind = PicNone;
    m_bitmap = QImage();
    m_vector = QPicture();
    m_vectorSize = QSize();
    update();
}

void TQRCode::RefreshSymbol() { PaintSymbol(); }

void TQRCode::CopyToClipboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    // The clipboard takes ownership of the data. A vector picture goes both as SVG and as a
    // rendered image, for readers without SVG. With no picture, empty data is set.
    auto* mime = new QMimeData;
    if (m_picKind == PicBitmap) {
        mime->setImageData(m_bitmap);
    } else if (m_picKind == PicVector) {
        const QByteArray svg = VectorSvg();
        if (!svg.isEmpty()) mime->setData(QStringLiteral("image/svg+xml"), svg);
        mime->setImageData(RenderPicture());
    }
    clipboard->setMimeData(mime);
}

void TQRCode::PasteFromClipboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    const QMimeData* mime = clipboard->mimeData();
    // Only text is taken; it goes through setCode with its events and repaint.
    if (mime && mime->hasText()) setCode(mime->text());
}

// ---------------------------------------------------------------- painting

QString TQRCode::NumberedComment(TNumbering numbering, const QString& comment, int k) {
    // With comment "Box" and k 3: head gives "3 Box", tail gives "Box 3", if-void gives "Box". An
    // empty comment gives "3" under every numbering except none.
    const QString n = QString::number(k);
    switch (numbering) {
    case nbrNone: return comment;
    case nbrHead: return comment.isEmpty() ? n : n + QLatin1Char(' ') + comment;
    case nbrTail: return comment.isEmpty() ? n : comment + QLatin1Char(' ') + n;
    case nbrIfVoid: return comment.isEmpty() ? n : comment;
    }
    // A value outside the enum leaves the comment unchanged.
    return comment;
}

namespace {

// Clockwise rotation by 90, 180 or 270 degrees, pixel for pixel.
QImage rotated(const QImage& src, int angle) {
    const int w = src.width();
    const int h = src.height();
    const bool swap = angle == 90 || angle == 270;
    QImage dst(swap ? h : w, swap ? w : h, src.format());
    if (dst.isNull()) return dst;
    for (int y = 0; y < dst.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(dst.scanLine(y));
        for (int x = 0; x < dst.width(); ++x) {
            int sx, sy;
            // Each destination pixel reads its source pixel. At 90 the source's top-left lands at
            // the destination's top-right; at 270 it lands at the bottom-left; at 180 it lands at
            // the bottom-right.
            if (angle == 90) { sx = y; sy = h - 1 - x; }
            else if (angle == 270) { sx = w - 1 - y; sy = x; }
            else { sx = w - 1 - x; sy = h - 1 - y; }
            out[x] = reinterpret_cast<const QRgb*>(src.constScanLine(sy))[sx];
        }
    }
    return dst;
}

} // namespace

void TQRCode::rotateBitmap(int angle) {
    if (angle != 90 && angle != 180 && angle != 270) return;
    if (m_bitmap.isNull()) return;
    QImage result = rotated(m_bitmap, angle);
    if (result.isNull()) return;
    m_bitmap = result;
    // A quarter turn swaps the control's width and height so that the control still matches the
    // bitmap.
    if (angle != 180) resize(height(), width());
}

void TQRCode::mirrorBitmap() {
    if (!m_reverse || m_bitmap.isNull()) return;
    // A horizontal flip, applied only when Reverse is on.
    m_bitmap = m_bitmap.mirrored(true, false);
}

void TQRCode::rotatePicture(int angle) {
    // Only bitmap pictures are turned or mirrored; vector pictures are never changed here.
    if (m_picKind != PicBitmap || m_symbolPicture != picBMP) return;
    rotateBitmap(angle);
    mirrorBitmap();
    update();
}

void TQRCode::unrotatePicture(int angle) {
    // The exact inverse of rotatePicture(angle): mirror back, then turn back.
    if (m_picKind != PicBitmap || m_symbolPicture != picBMP) return;
    mirrorBitmap();
    rotateBitmap((360 - angle) % 360);
}

void TQRCode::fitControl() {
    // The control takes the size of the grid and its offset; the bitmap
    // follows it, keeping what it held at its top-left.
    resize(std::max(1, SymbolWidthA() + m_symbolLeft), std::max(1, SymbolHeightA() + m_symbolTop));
    if (m_symbolPicture != picBMP) return;
    // A bitmap that already has the control's size is kept as it is.
    if (m_bitmap.size() == size()) return;
    QImage img(size(), kBitmapFormat);
    if (img.isNull()) return;
    img.fill(Qt::transparent);
    if (!m_bitmap.isNull()) {
        QPainter p(&img);
        // Source mode copies alpha as well, so transparent pixels of the old bitmap stay
        // transparent instead of blending.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, m_bitmap);
    }
    m_bitmap = img;
}

void TQRCode::drawModules(QPainter& p, int cellLeft, int cellTop) {
    const qr::Matrix& mx = *m_matrix;
    const int m = mx.size();
    const int px = m_pxmag;
    // The first module sits after the cell's left spacing and the four-module quiet zone. Each run
    // of dark modules in a row is filled as one rectangle: dark columns 2..5 at Pxmag 3 give one
    // 12 x 3 rectangle.
    const int x0 = cellLeft + m_spaceLeft + 4 * px;
    const int y0 = cellTop + m_spaceUp + 4 * px;
    for (int row = 0; row < m; ++row) {
        int col = 0;
        while (col < m) {
            if (!mx.dark(row, col)) {
                ++col;
                continue;
            }
            const int a = col;
            while (col < m && mx.dark(row, col)) ++col;
            p.fillRect(QRect(x0 + a * px, y0 + row * px, (col - a) * px, px), m_symbolColor);
        }
    }
}

void TQRCode::drawComments(QPainter& p, int cellLeft, int cellTop, const QString& up, const QString& down) {
    const QFontMetrics fm(m_comFont);
    auto place = [&](const QString& text, TLocation loc, bool above) {
        if (text.isEmpty()) return;
        const int tw = fm.horizontalAdvance(text);
        const int th = fm.height();
        int offset = 0;
        // Offsets are measured across the spaced cell width. A text wider than the cell gets a
        // negative offset, which is clamped so the text starts at the cell's left.
        if (loc == locCenter) offset = (SymbolWidthS() - tw) / 2;
        else if (loc == locRight) offset = SymbolWidthS() - tw;
        const int x = cellLeft + std::max(0, offset);
        // Above: at the top of the cell, or higher when the space above the
        // symbol is lower than the text. Below: at the bottom of the cell, or
        // lower when the space below is lower than the text.
        const int symbolBottom = cellTop + m_spaceUp + SymbolHeight();
        // With spaceUp 5 and a text 12 pixels high, y = min(cellTop, cellTop - 7), so the text
        // rises 7 pixels above the cell.
        const int y = above ? std::min(cellTop, cellTop + m_spaceUp - th)
                            : std::max(symbolBottom, symbolBottom + m_spaceDown - th);
        // The text's box is filled with the back color first, so the text covers whatever lies
        // under it.
        p.fillRect(QRect(x, y, tw, th), m_backColor);
        p.setPen(m_symbolColor);
        p.drawText(x, y + fm.ascent(), text);
    };
    p.setFont(m_comFont);
    place(up, m_commentUpLoc, true);
    place(down, m_commentDownLoc, false);
}

bool TQRCode::drawSymbol(int k, int cellLeft, int cellTop, const QString& up, const QString& down, bool vector) {
    // A symbol that cannot be built returns false, and PaintSymbol stops at it.
    if (!m_enc.buildSymbol(k, *m_matrix)) return false;
    // In debug mode the symbol is built but not painted, yet it still counts as displayed.
    if (!m_symbolDebug) {
        const bool first = k == 1;
        if (vector) {
            if (first) {
                // The first symbol sizes the control to the grid and starts a new recording whose
                // background covers the whole control.
                fitControl();
                m_recording = std::make_unique<QPicture>();
                m_recorder = std::make_unique<QPainter>(m_recording.get());
                m_recorder->fillRect(QRect(QPoint(0, 0), size()), m_backColor);
            }
            if (m_recorder) {
                drawModules(*m_recorder, cellLeft, cellTop);
                drawComments(*m_recorder, cellLeft, cellTop, up, down);
                // The last symbol closes the recording as complete.
                if (k == Count()) closeVector(true);
            }
        } else {
            // On a bitmap, only Match resizes the control, and the bitmap with it, to fit the
            // grid.
            if (first && m_match) fitControl();
            if (!m_bitmap.isNull()) {
                QPainter p(&m_bitmap);
                if (first && !m_transparent) {
                    // The background is filled once, at the first symbol. With Match it runs from
                    // the origin over the offset margin to the grid's end; otherwise it covers
                    // only the grid. Transparent leaves the background unfilled.
                    if (m_match)
                        p.fillRect(QRect(0, 0, cellLeft + SymbolWidthA(), cellTop + SymbolHeightA()), m_backColor);
                    else
                        p.fillRect(QRect(cellLeft, cellTop, SymbolWidthA(), SymbolHeightA()), m_backColor);
                }
                drawModules(p, cellLeft, cellTop);
                drawComments(p, cellLeft, cellTop, up, down);
            }
        }
        m_drewSomething = true;
    }
    // PaintSymbol clears this flag before each symbol, so after the loop it tells whether the last
    // symbol attempted was shown.
    m_symbolDisped = true;
    return true;
}

void TQRCode::closeVector(bool complete) {
    if (!m_recorder) return;
    m_recorder->end();
    m_recorder.reset();
    QSize sz = size();
    // A complete recording gets a bounding box one pixel larger than the control; an interrupted
    // one keeps the control's size.
    if (complete) sz += QSize(1, 1);
    m_recording->setBoundingRect(QRect(QPoint(0, 0), sz));
    m_vector = *m_recording;
    m_recording.reset();
    m_vectorSize = sz;
    // The vector picture replaces the bitmap.
    m_bitmap = QImage();
    m_picKind = PicVector;
}

void TQRCode::PaintSymbol() {
    if (!m_symbolEnabled) return;
    m_symbolDisped = false;
    // The split, the check and setCurrent must come before any symbol is built. checkParameters
    // can throw QRCodeError, which leaves PaintSymbol after the displayed flag is cleared and
    // before OnPaintSymbol fires.
    m_enc.splitData();
    m_enc.checkParameters(m_column);
    m_enc.setCurrent(1);
    DoPaintSymbol();

    const bool vector = m_symbolPicture != picBMP;
    // An existing bitmap is reused. A new one is created only when switching from a vector picture
    // or from no picture.
    if (!vector && m_picKind != PicBitmap) {
        // A bitmap picture of the control's size to paint on.
        m_bitmap = QImage(std::max(1, width()), std::max(1, height()), kBitmapFormat);
        m_bitmap.fill(Qt::transparent);
        m_vector = QPicture();
        m_picKind = m_bitmap.isNull() ? PicNone : PicBitmap;
    }

    int baseLeft = m_symbolLeft;
    int baseTop = m_symbolTop;
    if (!m_match) {
        // Paint into the unrotated picture: map the grid's position there and
        // turn the picture back, to be turned again when the symbols are in.
        switch (m_angle) {
        case 90:
            baseLeft = m_symbolTop;
            // For example, with control width 200, SymbolLeft 10 and a grid height of 87, baseTop
            // = 200 - 10 - 87 = 103.
            baseTop = width() - m_symbolLeft - SymbolHeightA();
            break;
        case 180:
            baseLeft = width() - m_symbolLeft - SymbolWidthA();
            baseTop = height() - m_symbolTop - SymbolHeightA();
            break;
        case 270:
            baseLeft = height() - m_symbolTop - SymbolWidthA();
            baseTop = m_symbolLeft;
            break;
        default:
            break;
        }
        unrotatePicture(m_angle);
    }

    m_drewSomething = false;
    const int count = Count();
    for (int k = 1; k <= count; ++k) {
        m_symbolDisped = false;
        // Cells fill row by row: with Column 2, symbol 5 sits in column (4 % 2) = 0 of row 4 / 2 =
        // 2.
        const int cellLeft = baseLeft + (k - 1) % m_column * SymbolWidthS();
        const int cellTop = baseTop + (k - 1) / m_column * SymbolHeightS();
        QString up = m_commentUp;
        QString down = m_commentDown;
        // Comments are numbered only when there are several symbols.
        if (count > 1) {
            up = NumberedComment(m_numbering, up, k);
            down = NumberedComment(m_numbering, down, k);
        }
        // A part longer than one symbol can hold ends the loop, so no later symbol is drawn
        // either.
        if (m_enc.offset(k) - m_enc.offset(k - 1) > qr::kMaxSymbolBytes) break;
        if (!drawSymbol(k, cellLeft, cellTop, up, down, vector)) break;
    }
    // A vector picture interrupted by a symbol that failed keeps what was drawn.
    closeVector(false);

    // Without Match the picture was turned back before painting and is turned again here. With
    // Match the fresh picture is turned only when something was drawn.
    if (!m_match || m_drewSomething) rotatePicture(m_angle);
    updateGeometry();
    update();
    DoPaintedSymbol();
    // The picture is cleared only when the last symbol attempted was not shown, ClearOption is on
    // and debug mode is off.
    if (!m_symbolDisped && m_clearOption && !m_symbolDebug) ClearSymbol();
}
