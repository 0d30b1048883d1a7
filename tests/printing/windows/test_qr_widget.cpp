// TQRCode as a component: properties, geometry of the painted picture,
// comments, rotation, transparency, failures, events, PBM, vector picture
// and clipboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QMimeData>
#include <QSvgRenderer>

#include <functional>

#include "QrTestSupport.h"
#include "printing/windows/QRCode.h"

namespace {

// Opaque white and black as QImage::pixel reports them for 32-bit images; the checks below compare
// raw pixel values against these two.
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;

// A component configured while switched off, then switched on (one paint).
struct Configured {
    TQRCode qr;
    // The setup callback and the code are applied while the component is switched off, so no paint
    // happens until setSymbolEnabled(true), which then paints exactly once with everything already
    // in place.
    explicit Configured(const std::function<void(TQRCode&)>& setup, const QString& code) {
        qr.setSymbolEnabled(false);
        setup(qr);
        qr.setCode(code);
        qr.setSymbolEnabled(true);
    }
};

// The rectangle is checked inclusively, because QRect's bottom() and right() are its last row and
// column: QRect(0, 0, 29, 4) covers rows 0 to 3.
bool allPixels(const QImage& img, const QRect& r, QRgb value) {
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixel(x, y) != value) return false;
    return true;
}

// The 7 x 7 finder pattern (dark ring, light ring, dark centre) at (x, y), one pixel a module.
bool finderAt(const QImage& img, int x, int y) {
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c) {
            // Dark on the outer ring (row or column 0 or 6) and on the 3 x 3 centre from 2 to 4;
            // the ring at 1 and 5 is light. The check only holds at one pixel a module, that is at
            // pxmag 1.
            const bool dark = r == 0 || r == 6 || c == 0 || c == 6 || (r >= 2 && r <= 4 && c >= 2 && c <= 4);
            if (img.pixel(x + c, y + r) != (dark ? kBlack : kWhite)) return false;
        }
    return true;
}

} // namespace

// For each property, invalid values must leave the value unchanged and cause no paint, and then
// the valid value must be stored and repaint exactly as many times as the row says.
TEST(QrWidget, OutOfRangeValuesAreIgnoredWithoutRepainting) {
    struct Row {
        const char* property;
        std::vector<QVariant> invalid;
        QVariant valid;
        bool repaints;   // whether setting the valid value repaints here
    } rows[] = {
        {"Version", {0, 41}, 2, true},
        {"Eclevel", {-1, 4}, 3, true},
        {"Masktype", {-2, 8}, 5, true},
        {"Emode", {-2, 4}, 1, true},
        {"Pxmag", {0, 11}, 10, true},
        {"Angle", {45, -90, 360}, 180, true},
        {"Count", {0, 1025}, 3, true},
        {"Column", {0, 1025}, 1024, true},
        {"Mode", {3, -1}, TQRCode::qrPlus, true},
        {"SymbolPicture", {3, -1}, TQRCode::picEMF, true},
        {"CommentUpLoc", {3, -1}, TQRCode::locRight, false},      // CommentUp is empty
        {"CommentDownLoc", {3, -1}, TQRCode::locCenter, false},   // CommentDown is empty
        {"Numbering", {4, -1}, TQRCode::nbrTail, false},          // Count is 1
        {"SymbolLeft", {-1}, 7, true},
        {"SymbolTop", {-1}, 7, true},
        {"SymbolSpaceUp", {-1}, 3, true},
        {"SymbolSpaceDown", {-1}, 3, true},
        {"SymbolSpaceLeft", {-1}, 3, true},
        {"SymbolSpaceRight", {-1}, 3, true},
        {"Usejis", {}, true, false},
        {"SymbolDebug", {}, true, false},
        {"ClipWatch", {}, true, false},
        {"ClearOption", {}, true, false},
        {"Reverse", {}, true, true},
        {"Match", {}, false, true},
        {"Transparent", {}, true, true},
        {"SymbolColor", {}, QColor(Qt::red), true},
        {"CommentUp", {}, QStringLiteral("up"), true},
    };
    // A new component for each row keeps paints caused by one property from counting against the
    // next; the signal is connected after setCode, so the paint that setCode causes is not
    // counted.
    for (const Row& row : rows) {
        TQRCode qr;
        qr.setCode(QStringLiteral("ABCDEFGH"));
        int paints = 0;
        QObject::connect(&qr, &TQRCode::OnPaintSymbol, [&] { ++paints; });
        const QVariant before = qr.property(row.property);
        for (const QVariant& v : row.invalid) {
            // setProperty returns true as soon as the setter is found and run, so a rejection
            // shows only in the unchanged value and the paint count that stays at zero.
            EXPECT_TRUE(qr.setProperty(row.property, v)) << row.property;   // the setter ran
            EXPECT_EQ(qr.property(row.property), before) << row.property << " = " << v.toString().toStdString();
            EXPECT_EQ(paints, 0) << row.property << " = " << v.toString().toStdString();
        }
        qr.setProperty(row.property, row.valid);
        // Enumerators and plain numbers are stored in the row as int variants while the property
        // may read back as another type, so these rows compare through toInt.
        if (row.valid.typeId() == QMetaType::Int)
            EXPECT_EQ(qr.property(row.property).toInt(), row.valid.toInt()) << row.property;
        else
            EXPECT_EQ(qr.property(row.property), row.valid) << row.property;
        // Rows marked as not repainting are those where the valid value changes nothing that is
        // drawn in this state, such as the position of an empty comment or numbering with a single
        // symbol.
        EXPECT_EQ(paints, row.repaints ? 1 : 0) << row.property;
    }
}

// The values of a newly constructed component; no paint has happened yet, so there is no picture
// and nothing shown.
TEST(QrWidget, InitialValues) {
    TQRCode qr;
    EXPECT_EQ(qr.Code(), QString());
    EXPECT_EQ(qr.Len(), 0);
    EXPECT_TRUE(qr.Binary());
    EXPECT_TRUE(qr.BinaryOperation());
    EXPECT_EQ(qr.Mode(), TQRCode::qrSingle);
    EXPECT_EQ(qr.Count(), 1);
    EXPECT_EQ(qr.Column(), 16);
    EXPECT_EQ(qr.Numbering(), TQRCode::nbrIfVoid);
    EXPECT_EQ(qr.Version(), 1);
    EXPECT_EQ(qr.Emode(), -1);
    EXPECT_EQ(qr.EmodeR(), -1);
    EXPECT_EQ(qr.Eclevel(), 0);
    EXPECT_EQ(qr.Masktype(), -1);
    EXPECT_EQ(qr.Pxmag(), 1);
    EXPECT_EQ(qr.Angle(), 0);
    EXPECT_TRUE(qr.Match());
    EXPECT_FALSE(qr.Transparent());
    EXPECT_EQ(qr.SymbolColor(), QColor(Qt::black));
    EXPECT_EQ(qr.BackColor(), QColor(Qt::white));
    EXPECT_EQ(qr.SymbolPicture(), TQRCode::picBMP);
    EXPECT_TRUE(qr.SymbolEnabled());
    EXPECT_FALSE(qr.SymbolDisped());
    EXPECT_FALSE(qr.HasPicture());   // the constructor does not paint
    EXPECT_EQ(qr.Capacity(), 25);    // version 1-L, alphanumeric
}

// At pxmag 1 a version 1 symbol is 21 modules with a 4-module quiet zone on each side: 21 + 8 = 29
// pixels. Its finders start at 4 and at 4 + 21 - 7 = 18.
TEST(QrWidget, VersionOneFitsTheControlWithAQuietZone) {
    TQRCode qr;
    qr.setCode(QStringLiteral("KELVORA"));
    ASSERT_TRUE(qr.SymbolDisped());
    EXPECT_EQ(qr.size(), QSize(29, 29));
    const QImage img = qr.Picture();
    EXPECT_EQ(img.size(), QSize(29, 29));
    EXPECT_EQ(img.depth(), 32);
    // The four white strips are the quiet zone above, below, left and right of the modules.
    EXPECT_TRUE(allPixels(img, QRect(0, 0, 29, 4), kWhite));
    EXPECT_TRUE(allPixels(img, QRect(0, 25, 29, 4), kWhite));
    EXPECT_TRUE(allPixels(img, QRect(0, 0, 4, 29), kWhite));
    EXPECT_TRUE(allPixels(img, QRect(25, 0, 4, 29), kWhite));
    EXPECT_TRUE(finderAt(img, 4, 4));
    EXPECT_TRUE(finderAt(img, 18, 4));
    EXPECT_TRUE(finderAt(img, 4, 18));
    EXPECT_EQ(qr.SymbolWidth(), 29);
    EXPECT_EQ(qr.QuietZone(), 4);

    // The article label's settings: version 10 at level Q, 65 x 65 pixels.
    Configured label([](TQRCode& q) { q.setVersion(10); q.setEclevel(2); }, QStringLiteral("物品编号 A-0042"));
    // Version 10 has 17 + 4 * 10 = 57 modules, and 57 + 8 = 65 pixels, in a 32-bit picture like
    // version 1.
    EXPECT_EQ(label.qr.Picture().size(), QSize(65, 65));
    EXPECT_EQ(label.qr.Picture().depth(), 32);
}

// Five symbols in two columns take three rows. Each cell is the symbol's 29 pixels plus the
// spaces, left 3 + right 5 = 8 and up 2 + down 6 = 8, so 37 x 37, and the picture is 74 x 111.
TEST(QrWidget, GridOfFiveSymbolsInTwoColumns) {
    Configured c([](TQRCode& q) {
        q.setCount(5);
        q.setColumn(2);
        q.setNumbering(TQRCode::nbrNone);   // no numbers in empty comments
        q.setSymbolSpaceLeft(3);
        q.setSymbolSpaceRight(5);
        q.setSymbolSpaceUp(2);
        q.setSymbolSpaceDown(6);
    }, QStringLiteral("ABCDEFGHIJ"));
    TQRCode& qr = c.qr;
    ASSERT_EQ(qr.Count(), 5);
    EXPECT_EQ(qr.SymbolWidthS(), 29 + 8);
    EXPECT_EQ(qr.SymbolHeightS(), 29 + 8);
    EXPECT_EQ(qr.SymbolWidthA(), 2 * qr.SymbolWidthS());
    EXPECT_EQ(qr.SymbolHeightA(), 3 * qr.SymbolHeightS());
    const QImage img = qr.Picture();
    ASSERT_EQ(img.size(), QSize(qr.SymbolWidthA(), qr.SymbolHeightA()));
    // Every symbol sits in its cell after the spaces and the quiet zone; the
    // fifth alone in the third row, first column.
    for (int k = 0; k < 5; ++k) {
        // Symbol k is in column k % 2 and row k / 2, and its finder starts after the left (or
        // upper) space and the 4-pixel quiet zone; for k = 4 that is x = 0 + 3 + 4 = 7 and y = 2 *
        // 37 + 2 + 4 = 80.
        const int x = k % 2 * qr.SymbolWidthS() + 3 + 4;
        const int y = k / 2 * qr.SymbolHeightS() + 2 + 4;
        EXPECT_TRUE(finderAt(img, x, y)) << "symbol " << k + 1;
    }
    // The cell in the second column of the third row holds no symbol and stays entirely white.
    EXPECT_TRUE(allPixels(img, QRect(qr.SymbolWidthS(), 2 * qr.SymbolHeightS(), qr.SymbolWidthS(), qr.SymbolHeightS()), kWhite));
}

TEST(QrWidget, CommentsAreNumberedWhenThereAreSeveralSymbols) {
    QFont font;
    font.setPixelSize(12);
    // The spaces above and below are one line of the 12-pixel font plus two pixels, so each
    // comment strip is exactly one text line high.
    const int space = QFontMetrics(font).height() + 2;
    auto setup = [&](TQRCode& q) {
        q.setComFont(font);
        q.setSymbolSpaceUp(space);
        q.setSymbolSpaceDown(space);
        q.setCommentUpLoc(TQRCode::locCenter);
    };
    // The strip of the comment above (or below) symbol k of a grid of one row.
    auto strip = [&](const TQRCode& q, int k, bool above) {
        // A strip below the symbol starts after the upper space and the symbol's own height.
        const int y = above ? 0 : space + q.SymbolHeight();
        return q.Picture().copy((k - 1) * q.SymbolWidthS(), y, q.SymbolWidthS(), space);
    };
    // The same strip painted by a single symbol with the given comments.
    auto single = [&](const QString& up, const QString& down, bool above) {
        // A one-symbol reference with the given comments on code "A"; comparing the strips tests
        // what the grid paints as a numbered comment against plain text painted the same way.
        Configured one([&](TQRCode& q) { setup(q); q.setCommentUp(up); q.setCommentDown(down); }, QStringLiteral("A"));
        return strip(one.qr, 1, above);
    };

    // With nbrHead, symbol k's upper comment is painted as "k A", while CommentUp itself keeps
    // "A": the numbering changes only what is drawn.
    Configured head([&](TQRCode& q) {
        setup(q);
        q.setCount(3);
        q.setNumbering(TQRCode::nbrHead);
        q.setCommentUp(QStringLiteral("A"));
    }, QStringLiteral("ABCDEF"));
    ASSERT_EQ(head.qr.Count(), 3);
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(strip(head.qr, k, true), single(QStringLiteral("%1 A").arg(k), QString(), true)) << k;
    EXPECT_EQ(head.qr.CommentUp(), QStringLiteral("A"));

    // Under the default nbrIfVoid the non-empty upper comment is painted unchanged, and the empty
    // lower comment receives the symbol's number alone.
    Configured ifVoid([&](TQRCode& q) {
        setup(q);
        q.setCount(3);
        q.setCommentUp(QStringLiteral("A"));
    }, QStringLiteral("ABCDEF"));
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(strip(ifVoid.qr, k, true), single(QStringLiteral("A"), QString(), true)) << k;
        EXPECT_EQ(strip(ifVoid.qr, k, false), single(QString(), QString::number(k), false)) << k;
    }
    EXPECT_EQ(ifVoid.qr.CommentDown(), QString());

    // With number 7: nbrNone returns the comment unchanged; nbrHead puts "7 " before it and
    // nbrTail " 7" after it; nbrIfVoid fills only an empty comment; on an empty comment head and
    // tail both give "7" with no space.
    struct Case { TQRCode::TNumbering numbering; const char* comment; const char* expected; } cases[] = {
        {TQRCode::nbrNone, "c", "c"}, {TQRCode::nbrNone, "", ""},
        {TQRCode::nbrHead, "c", "7 c"}, {TQRCode::nbrHead, "", "7"},
        {TQRCode::nbrTail, "c", "c 7"}, {TQRCode::nbrTail, "", "7"},
        {TQRCode::nbrIfVoid, "c", "c"}, {TQRCode::nbrIfVoid, "", "7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TQRCode::NumberedComment(c.numbering, QString::fromLatin1(c.comment), 7), QString::fromLatin1(c.expected));
}

TEST(QrWidget, RotationExchangesWidthAndHeightAndMirroringFlips) {
    // Two symbols side by side make a picture 2 * 29 = 58 pixels wide and 29 high.
    Configured c([](TQRCode& q) { q.setCount(2); q.setColumn(2); }, QStringLiteral("ABCDEF"));
    TQRCode& qr = c.qr;
    const QImage upright = qr.Picture();
    ASSERT_EQ(upright.size(), QSize(58, 29));
    ASSERT_TRUE(finderAt(upright, 4, 4));

    qr.setAngle(90);
    const QImage turned = qr.Picture();
    EXPECT_EQ(turned.size(), QSize(29, 58));
    EXPECT_EQ(qr.size(), QSize(29, 58));
    // After a turn of 90 degrees the upright top-left finder, whose left edge was at x 4, starts
    // at column 29 - 4 - 7 = 18, row 4.
    EXPECT_TRUE(finderAt(turned, 29 - 11, 4));   // the top-left finder is now at the top right
    // Every pixel is checked against a clockwise turn: turned (x, y) equals upright (y, height - 1
    // - x), so turned (28, 0) comes from upright (0, 0).
    for (int y = 0; y < turned.height(); ++y)
        for (int x = 0; x < turned.width(); ++x)
            ASSERT_EQ(turned.pixel(x, y), upright.pixel(y, upright.height() - 1 - x)) << x << "," << y;

    qr.setAngle(180);
    // A turn of 180 degrees equals flipping both axes, and the component's size returns to 58 x
    // 29.
    EXPECT_EQ(qr.Picture(), upright.mirrored(true, true));
    EXPECT_EQ(qr.size(), QSize(58, 29));

    qr.setAngle(0);
    // Reverse at angle 0 mirrors the picture horizontally only.
    qr.setReverse(true);
    EXPECT_EQ(qr.Picture(), upright.mirrored(true, false));
}

TEST(QrWidget, WithoutMatchThePictureAroundTheSymbolsIsKept) {
    // A picture of its own, then a symbol painted into it at (5, 6), turned
    // and mirrored; everything outside the symbol stays as it was, paint
    // after paint.
    QImage base(120, 100, QImage::Format_ARGB32);
    // A gradient, so that any pixel moved or overwritten outside the symbol differs from the base
    // picture.
    for (int y = 0; y < base.height(); ++y)
        for (int x = 0; x < base.width(); ++x) base.setPixel(x, y, qRgb(x * 2, y * 2, 100));
    TQRCode qr;
    qr.setSymbolEnabled(false);
    qr.resize(base.size());
    // With Match off, the component keeps its own size and the picture it was given instead of
    // fitting them to the symbols.
    qr.setMatch(false);
    qr.setPicture(base);
    qr.setSymbolLeft(5);
    qr.setSymbolTop(6);
    qr.setAngle(90);
    qr.setReverse(true);
    qr.setCode(QStringLiteral("KELVORA"));
    qr.setSymbolEnabled(true);
    // The first paint comes from setSymbolEnabled(true) and two more from RefreshSymbol; each must
    // give the same picture, so the turn and the mirroring are never applied to the surroundings a
    // second time.
    for (int paint = 0; paint < 3; ++paint) {
        if (paint) qr.RefreshSymbol();
        ASSERT_TRUE(qr.SymbolDisped());
        const QImage img = qr.Picture();
        ASSERT_EQ(img.size(), base.size());
        EXPECT_EQ(qr.size(), base.size());
        // Mirroring takes the whole picture, the symbol's place with it.
        const QRect symbol(120 - 5 - 29, 6, 29, 29);
        // At x 5 in a 120-pixel picture, the mirrored 29-pixel symbol covers columns 86 to 114.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                if (!symbol.contains(x, y)) {
                    ASSERT_EQ(img.pixel(x, y), base.pixel(x, y)) << "paint " << paint << " at " << x << "," << y;
                }
            }
        // The top of the symbol's quiet zone is white, and the pixel four in from its corner is
        // dark, a finder corner whichever way the symbol was turned and mirrored.
        EXPECT_TRUE(allPixels(img, QRect(symbol.topLeft(), QSize(29, 4)), kWhite));
        EXPECT_EQ(img.pixel(symbol.left() + 4, symbol.top() + 4), kBlack);
    }
}

TEST(QrWidget, TransparentDrawsOnlyTheDarkModulesOverThePicture) {
    // Transparent paints only the dark modules, so the red background shows through the quiet zone
    // and the light modules; setting it switches Match off.
    TQRCode qr;
    qr.resize(80, 60);
    QImage red(80, 60, QImage::Format_ARGB32);
    red.fill(QColor(Qt::red));
    qr.setPicture(red);
    qr.setSymbolEnabled(false);
    qr.setTransparent(true);
    EXPECT_FALSE(qr.Match());
    qr.setSymbolLeft(10);
    qr.setSymbolTop(10);
    qr.setCode(QStringLiteral("KELVORA"));
    qr.setSymbolEnabled(true);
    ASSERT_TRUE(qr.SymbolDisped());
    const QImage img = qr.Picture();
    EXPECT_EQ(img.size(), QSize(80, 60));
    EXPECT_EQ(qr.size(), QSize(80, 60));
    EXPECT_EQ(img.pixel(10, 10), QColor(Qt::red).rgba());            // quiet zone, not filled
    EXPECT_EQ(img.pixel(14, 14), kBlack);                            // finder corner
    EXPECT_EQ(img.pixel(15, 15), QColor(Qt::red).rgba());            // the finder's light ring
    // A point beyond the 29-pixel symbol that starts at (10, 10) keeps the red of the given
    // picture.
    EXPECT_EQ(img.pixel(70, 50), QColor(Qt::red).rgba());
}

TEST(QrWidget, APaintThatCannotEncodeKeepsThePictureUnlessClearOption) {
    // At version 10-Q, 151 'x' characters fit and 152 do not, so the second setCode fails to
    // encode: SymbolDisped becomes false and the earlier picture stays.
    Configured c([](TQRCode& q) { q.setVersion(10); q.setEclevel(2); }, QString(151, QLatin1Char('x')));
    TQRCode& qr = c.qr;
    ASSERT_TRUE(qr.SymbolDisped());
    const QImage before = qr.Picture();

    qr.setCode(QString(152, QLatin1Char('x')));
    EXPECT_FALSE(qr.SymbolDisped());
    EXPECT_EQ(qr.Picture(), before);

    qr.setClearOption(true);   // switching it on while nothing is shown empties the picture
    EXPECT_FALSE(qr.HasPicture());

    // A code that fits paints again; with ClearOption on, the next failure then empties the
    // picture.
    qr.setCode(QStringLiteral("fits"));
    ASSERT_TRUE(qr.HasPicture());
    qr.setCode(QString(152, QLatin1Char('x')));
    EXPECT_FALSE(qr.SymbolDisped());
    EXPECT_FALSE(qr.HasPicture());

    // A fixed mode the data do not suit fails the same way.
    qr.setClearOption(false);
    // Fixed numeric mode (emode 0) accepts "123" but not "12a"; with ClearOption off again, the
    // earlier picture is kept.
    qr.setCode(QStringLiteral("123"));
    ASSERT_TRUE(qr.SymbolDisped());
    qr.setEmode(0);
    EXPECT_TRUE(qr.SymbolDisped());
    qr.setCode(QStringLiteral("12a"));
    EXPECT_FALSE(qr.SymbolDisped());
    EXPECT_TRUE(qr.HasPicture());
}

TEST(QrWidget, SymbolDebugBuildsWithoutDrawing) {
    // With SymbolDebug the symbol is built, as the 29 PBM pixel rows show, but nothing is drawn:
    // the picture stays all zero pixels at its initial size and the angle of 90 turns nothing.
    TQRCode qr;
    qr.setSymbolDebug(true);
    qr.setAngle(90);
    qr.setCode(QStringLiteral("KELVORA"));
    EXPECT_TRUE(qr.SymbolDisped());
    const QImage img = qr.Picture();
    EXPECT_TRUE(allPixels(img, img.rect(), 0));   // nothing drawn, nothing turned
    EXPECT_EQ(img.size(), QSize(100, 100));
    EXPECT_EQ(qr.PBM().size(), 3 + 2 + 29);
}

TEST(QrWidget, PbmTextImage) {
    // The PBM lines are the magic "P1", a line naming the mode and count, "width height", then for
    // each symbol two empty lines and one line for each pixel row: 3 + 2 + 29 for one version 1
    // symbol.
    TQRCode qr;
    qr.setCode(QStringLiteral("KELVORA"));
    const QStringList pbm = qr.PBM();
    ASSERT_EQ(pbm.size(), 3 + 2 + 29);
    EXPECT_EQ(pbm[0], QStringLiteral("P1"));
    EXPECT_EQ(pbm[1], QStringLiteral("Single Mode (Count = 1)"));
    EXPECT_EQ(pbm[2], QStringLiteral("29 29"));
    EXPECT_EQ(pbm[3], QString());
    EXPECT_EQ(pbm[4], QString());
    // Each pixel row is 29 items " 0" or " 1", the same pixels as the bitmap.
    const QImage img = qr.Picture();
    // Each pixel is two characters, a space then 0 or 1, so a row of 29 pixels is 58 characters
    // long.
    for (int y = 0; y < 29; ++y) {
        const QString& row = pbm[5 + y];
        ASSERT_EQ(row.size(), 58) << y;
        for (int x = 0; x < 29; ++x) {
            EXPECT_EQ(row.at(2 * x), QLatin1Char(' '));
            EXPECT_EQ(row.at(2 * x + 1), img.pixel(x, y) == kBlack ? QLatin1Char('1') : QLatin1Char('0')) << x << "," << y;
        }
    }

    // Three symbols put the component in Connect mode. The size line gives one symbol, 29 * 2 = 58
    // at pxmag 2; each symbol has its own block of 2 + 58 lines, and each row is 58 * 2 = 116
    // characters.
    Configured three([](TQRCode& q) { q.setCount(3); q.setPxmag(2); }, QStringLiteral("ABCDEF"));
    const QStringList p3 = three.qr.PBM();
    EXPECT_EQ(p3[1], QStringLiteral("Connect Mode (Count = 3)"));
    EXPECT_EQ(p3[2], QStringLiteral("58 58"));
    ASSERT_EQ(p3.size(), 3 + 3 * (2 + 58));
    EXPECT_EQ(p3[5].size(), 116);
    EXPECT_EQ(qrtest::pbmImages(p3).size(), 3u);

    // Twenty symbols for 40 bytes put the component in Plus mode.
    Configured plus([](TQRCode& q) { q.setCount(20); }, QString(40, QLatin1Char('p')));
    EXPECT_EQ(plus.qr.PBM()[1], QStringLiteral("Plus Mode (Count = 20)"));
}

TEST(QrWidget, PaintBringsCountAndModeIntoLine) {
    // Count then Mode (which clamps Count), or Mode then Count.
    struct Case { bool countFirst; int mode; int count; int len; TQRCode::TQRMode modeAfter; int countAfter; } cases[] = {
        {false, TQRCode::qrSingle, 20, 40, TQRCode::qrPlus, 20},
        {true, TQRCode::qrConnect, 20, 40, TQRCode::qrConnect, 16},
        {false, TQRCode::qrConnect, 8, 5, TQRCode::qrConnect, 5},
        {false, TQRCode::qrPlus, 3, 1, TQRCode::qrSingle, 1},
    };
    // The paint reconciles Count and Mode with the data: Single with Count 20 becomes Plus;
    // Connect set after Count 20 cuts it to 16; Count 8 for 5 bytes shrinks to 5; Plus for one
    // byte falls back to Single. The lowercase 'z' text is in byte mode, 17 bytes per 1-L symbol.
    for (const Case& c : cases) {
        Configured q([&](TQRCode& qr) {
            if (c.countFirst) qr.setCount(c.count);
            qr.setMode(static_cast<TQRCode::TQRMode>(c.mode));
            if (!c.countFirst) qr.setCount(c.count);
        }, QString(c.len, QLatin1Char('z')));
        EXPECT_EQ(q.qr.Mode(), c.modeAfter) << c.count;
        EXPECT_EQ(q.qr.Count(), c.countAfter) << c.count;
        EXPECT_EQ(q.qr.Capacity(), 17 * c.countAfter) << c.count;   // byte mode at 1-L
    }
}

TEST(QrWidget, EscapesAndTheirFailure) {
    // "~hex~" escapes: "A~4142~C" decodes to A, 0x41, 0x42 and C, 4 bytes. The odd-length "~414~"
    // fails: the text counts as its 5 characters and BinaryOperation switches off, staying off for
    // later codes until set again.
    TQRCode qr;
    qr.setCode(QStringLiteral("A~4142~C"));
    EXPECT_EQ(qr.Len(), 4);
    EXPECT_TRUE(qr.BinaryOperation());
    qr.setCode(QStringLiteral("~414~"));
    EXPECT_EQ(qr.Len(), 5);
    EXPECT_FALSE(qr.BinaryOperation());
    qr.setCode(QStringLiteral("A~4142~C"));
    EXPECT_EQ(qr.Len(), 8);   // stays off until switched on again
    qr.setBinaryOperation(true);
    EXPECT_EQ(qr.Len(), 4);
    // Characters beyond Latin-1 count as their GBK bytes, two for this one.
    qr.setCode(QStringLiteral("啊"));
    EXPECT_EQ(qr.Len(), 2);   // GBK bytes
}

TEST(QrWidget, EventsOfACodeChangeInOrder) {
    TQRCode qr;
    qr.setCode(QStringLiteral("old"));
    QStringList log;
    QObject::connect(&qr, &TQRCode::OnChangeCode, [&](TQRCode* s, bool w) { log << "change " + s->Code() + (w ? " watch" : ""); });
    QObject::connect(&qr, &TQRCode::OnPaintSymbol, [&](TQRCode* s, bool) { log << QStringLiteral("paint %1").arg(s->SymbolDisped()); });
    QObject::connect(&qr, &TQRCode::OnPaintedSymbol, [&](TQRCode* s, bool) { log << QStringLiteral("painted %1").arg(s->SymbolDisped()); });
    QObject::connect(&qr, &TQRCode::OnChangedCode, [&](TQRCode* s, bool) { log << "changed " + s->Code(); });

    // One code change emits change while the old code is still set, then paint before the build
    // (SymbolDisped still false), painted after it (true), and changed with the new code.
    qr.setCode(QStringLiteral("new"));
    EXPECT_EQ(log, QStringList({"change old", "paint 0", "painted 1", "changed new"}));

    log.clear();
    // While painting is off, setCode emits nothing; switching it on paints once without any change
    // events.
    qr.setSymbolEnabled(false);
    qr.setCode(QStringLiteral("quiet"));
    EXPECT_TRUE(log.isEmpty());
    qr.setSymbolEnabled(true);
    EXPECT_EQ(log, QStringList({"paint 0", "painted 1"}));
}

// picEMF gives a vector picture with the bitmap's widget size, its VectorSize one pixel larger
// each way; the rendered modules must match the bitmap pixel for pixel, and the SVG's view box
// must equal VectorSize.
TEST(QrWidget, VectorPictureHasTheBitmapsGeometry) {
    Configured bmp([](TQRCode& q) { q.setPxmag(3); q.setCommentDown(QStringLiteral("K-1")); q.setSymbolSpaceDown(20); },
                   QStringLiteral("KELVORA"));
    Configured vec([](TQRCode& q) {
        q.setPxmag(3);
        q.setCommentDown(QStringLiteral("K-1"));
        q.setSymbolSpaceDown(20);
        q.setSymbolPicture(TQRCode::picEMF);
    }, QStringLiteral("KELVORA"));
    ASSERT_TRUE(vec.qr.HasVectorPicture());
    EXPECT_EQ(vec.qr.size(), bmp.qr.size());
    EXPECT_EQ(vec.qr.VectorSize(), bmp.qr.size() + QSize(1, 1));
    const QImage rendered = vec.qr.RenderPicture().copy(QRect(QPoint(0, 0), bmp.qr.size()));
    // Modules are exact; the comment's text may be drawn with other antialiasing.
    const QRect modules(0, 0, bmp.qr.SymbolWidth(), bmp.qr.SymbolHeight());
    EXPECT_EQ(rendered.copy(modules), bmp.qr.Picture().copy(modules));
    QSvgRenderer svg(vec.qr.VectorSvg());
    ASSERT_TRUE(svg.isValid());
    EXPECT_EQ(svg.viewBox().size(), vec.qr.VectorSize());

    // Kept only while Match is on.
    vec.qr.setMatch(false);
    EXPECT_EQ(vec.qr.SymbolPicture(), TQRCode::picBMP);
    vec.qr.setSymbolPicture(TQRCode::picWMF);
    EXPECT_EQ(vec.qr.SymbolPicture(), TQRCode::picBMP);
}

TEST(QrWidget, ClipboardCopyPasteAndWatch) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_NE(clipboard, nullptr);

    TQRCode qr;
    qr.setCode(QStringLiteral("KELVORA"));
    qr.CopyToClipboard();
    // The clipboard image is converted to ARGB32 before the comparison, since the clipboard may
    // hand it back in another format.
    EXPECT_EQ(clipboard->image().convertToFormat(QImage::Format_ARGB32), qr.Picture());

    Configured vec([](TQRCode& q) { q.setSymbolPicture(TQRCode::picWMF); }, QStringLiteral("KELVORA"));
    // Copying a vector picture puts SVG data on the clipboard beside a bitmap image.
    vec.qr.CopyToClipboard();
    ASSERT_NE(clipboard->mimeData(), nullptr);
    EXPECT_TRUE(clipboard->mimeData()->data(QStringLiteral("image/svg+xml")).contains("<svg"));
    EXPECT_FALSE(clipboard->image().isNull());

    clipboard->setText(QStringLiteral("PASTED"));
    qr.PasteFromClipboard();
    EXPECT_EQ(qr.Code(), QStringLiteral("PASTED"));

    // The watch takes every later change of the clipboard's text, with
    // Watch set in the events; switching it on does not take the text that
    // is already there.
    clipboard->setText(QStringLiteral("before"));
    QList<bool> watches;
    QObject::connect(&qr, &TQRCode::OnChangeCode, [&](TQRCode*, bool w) { watches << w; });
    qr.setClipWatch(true);
    // processEvents lets clipboard notifications be delivered; "before" was already there when the
    // watch started, so the code stays "PASTED".
    QCoreApplication::processEvents();
    EXPECT_EQ(qr.Code(), QStringLiteral("PASTED"));
    clipboard->setText(QStringLiteral("after"));
    QCoreApplication::processEvents();
    EXPECT_EQ(qr.Code(), QStringLiteral("after"));
    // Only the change to "after" reached the code, and its change event carried Watch as true.
    EXPECT_EQ(watches, QList<bool>({true}));
    qr.setClipWatch(false);
    // Once the watch is off, the change to "later" leaves the code as it was.
    clipboard->setText(QStringLiteral("later"));
    QCoreApplication::processEvents();
    EXPECT_EQ(qr.Code(), QStringLiteral("after"));
}

TEST(QrWidget, EmptyCodeGivesOneSymbolWithoutData) {
    TQRCode fresh;
    // A component that was never painted still gives the PBM of one empty version 1 symbol; an
    // empty code paints one symbol without data, and EmodeR stays -1.
    EXPECT_EQ(fresh.PBM().size(), 3 + 2 + 29);   // before any paint: one empty symbol

    TQRCode qr;
    qr.setCode(QString());
    EXPECT_TRUE(qr.SymbolDisped());
    EXPECT_EQ(qr.Len(), 0);
    EXPECT_EQ(qr.Count(), 1);
    EXPECT_EQ(qr.EmodeR(), -1);
    EXPECT_EQ(qr.size(), QSize(29, 29));
}
