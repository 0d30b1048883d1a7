// The one-article dialogs and the per-article tools: editors, warnings,
// pictures, attached files and accessories.
#include "AppFixture.h"

#include "app/windows/DataGrid.h"
#include "app/Session.h"
#include "master/windows/Accessories.h"
#include "master/windows/ArticleDialogs.h"
#include "master/windows/ArticleEntry.h"
#include "master/ArticleEdit.h"
#include "master/windows/ArticleFiles.h"
#include "master/windows/ArticleTools.h"
#include "master/windows/FinderHost.h"
#include "master/windows/GbkLineEdit.h"
#include "master/windows/PictureList.h"
#include "master/windows/Pictures.h"
#include "platform/Gbk.h"
#include "app/windows/LookupBoxes.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QImageReader>
#include <QMouseEvent>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QLineEdit>
#include <QGuiApplication>
#include <QClipboard>

namespace {

// Returns empty bytes when the file cannot be opened, so two missing files compare equal.
QByteArray readAll(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the parent folders first. The ASSERT in this void helper only leaves the helper, so the
// calling test goes on.
void writeFile(const QString& file, const QByteArray& data) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT cannot be used in a function that returns
// a value. Quality 95 keeps the solid colour near its value after compression.
QString makeJpeg(const QString& file, int w, int h, QColor colour) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    EXPECT_TRUE(img.save(file, "JPEG", 95));
    return file;
}

// Types text key by key, Chinese characters included.
void type(QWidget* w, const QString& text) {
    // Characters below 0x80 go through `QTest::keyClicks`. Every other character is sent as one
    // click event with `Qt::Key_unknown` and the character as its text, so the widget receives it
    // as typed text.
    for (QChar c : text) {
        if (c.unicode() < 0x80) QTest::keyClicks(w, QString(c));
        else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Reads only the image header. A missing or unreadable file gives an invalid `QSize`.
QSize sizeOf(const QString& file) { return QImageReader(file).size(); }

// For a 200×200 thumbnail this is the pixel at (100, 100).
QColor centreOf(const QString& file) {
    QImage img(file);
    return img.pixelColor(img.width() / 2, img.height() / 2);
}

// The opener of the quick article entry: an entry window's line grid with a
// title row and 99 lines.
class EntryWindow : public QWidget, public FinderHost {
public:
    // Line cells are read through `lineCell` for columns 1 to 9. A quick-entry test writes its
    // proposed code into (3, 1) and expects the new article's nine values there afterwards.
    EntryWindow() {
        setObjectName(QStringLiteral("frmIN_CG"));
        grid = new QTableWidget(100, 9, this);
        grid->setObjectName(QStringLiteral("StringGrid1"));
    }
    QWidget* finderWindow() override { return this; }
    // Collects the nine `lineCell` values of a row in column order, the order the quick-entry test
    // compares against.
    QStringList line(int row) {
        QStringList out;
        for (int c = 1; c <= 9; ++c) out << lineCell(row, c);
        return out;
    }
    QTableWidget* grid;
};

} // namespace

// Two article types, two places and one article A001 are ready for each test. `id` is A001's ID as
// text, the form the dialogs take.
class ArticleDialogs : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        loginAsAdmin();
        exec(QStringLiteral("insert into UAType(theName) values('办公用品'), ('工具')"));
        exec(QStringLiteral("insert into SPlace(PName) values('A-01'), ('B-02')"));
        aid = addArticle(QStringLiteral("A001"));
        id = QString::number(aid);
    }
    void TearDown() override {
        // The runner may capture locals of the test that set it, so it is cleared before the next
        // test runs.
        ArticleTools::setModalRunner(nullptr);
        AppFixture::TearDown();
    }
    // Paths live under the fixture folder's "work/" subfolder, which callers create with
    // `mkpath(work(QString()))` before writing there.
    QString work(const QString& name) { return folder.file(QStringLiteral("work/") + name); }

    qlonglong aid = 0;
    QString id;
};

// ---------------------------------------------------------------------------
// GBK byte limits

TEST_F(ArticleDialogs, ByteLimitAtTheBoundary) {
    // Each case starts from `asciiBefore` one-byte characters and inserts `typed` at the end of a
    // 50-byte field. An insert that would pass 50 GBK bytes is dropped whole, and the final length
    // never exceeds 50.
    struct Case {
        int asciiBefore;
        QString typed;
        bool accepted;
    } cases[] = {
        {48, QStringLiteral("中"), true},   // 50 bytes
        {49, QStringLiteral("中"), false},  // 51: the character is not cut in half, it is refused
        {49, QStringLiteral("a"), true},    // 50
        {50, QStringLiteral("a"), false},   // 51
        {47, QStringLiteral("中"), true},   // 49
        {0, QString(26, QChar(0x4E2D)), false},  // a paste of 52 bytes is refused as a whole
        {0, QString(25, QChar(0x4E2D)), true},
    };
    // A fresh field per case keeps one case's text from affecting the next.
    for (const Case& c : cases) {
        GbkLineEdit e(50);
        const QString before(c.asciiBefore, QLatin1Char('x'));
        e.setText(before);
        e.setCursorPosition(e.text().size());
        e.insert(c.typed);
        const QString expected = c.accepted ? before + c.typed : before;
        EXPECT_EQ(e.text(), expected) << c.asciiBefore << " + " << c.typed.toStdString();
        EXPECT_LE(Gbk::byteLength(e.text()), 50);
    }
    // Typed keys go the same way.
    GbkLineEdit typed(50);
    // 49 bytes plus a two-byte character would be 51, so the typed character is refused. A
    // one-byte "y" then makes exactly 50 and is taken.
    typed.setText(QString(49, QLatin1Char('x')));
    typed.setCursorPosition(49);
    type(&typed, QStringLiteral("中"));
    EXPECT_EQ(typed.text().size(), 49);
    QTest::keyClicks(&typed, QStringLiteral("y"));
    EXPECT_EQ(typed.text().size(), 50);
}

// The article editor's fields refuse what goes beyond their GBK bytes with a
// message that says the same limit: a name of 26 Chinese characters is
// refused as "25 个汉字（50 个字节）", 25 are taken.
TEST_F(ArticleDialogs, TheRefusalStatesTheLimitTheFieldKeeps) {
    // The window must be active so that Ctrl+V reaches the focused field. Each case clears the
    // field and the recorded messages and pastes through the clipboard. A refused paste must leave
    // the field empty and produce exactly the one message.
    TfrmA_M dlg(nullptr, id, QString());
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    struct Case { const char* field; QString typed; const char* message; };
    const Case cases[] = {
        {"Edit2", QString(26, QChar(0x540D)), "物品名称 不能超过 25 个汉字（50 个字节）！"},
        {"Edit2", QString(25, QChar(0x540D)), nullptr},
        {"Edit3", QString(11, QChar(0x578B)), "规格型号 不能超过 10 个汉字（20 个字节）！"},
        {"Edit4", QStringLiteral("个个个个个个"), "单位 不能超过 5 个汉字（10 个字节）！"},
    };
    for (const Case& c : cases) {
        auto* e = dlg.findChild<QLineEdit*>(QString::fromLatin1(c.field));
        ASSERT_TRUE(e) << c.field;
        e->clear();
        e->setFocus();
        ui->clear();
        QGuiApplication::clipboard()->setText(c.typed);
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        // Lets the work queued by the paste finish before the field and messages are checked.
        QCoreApplication::processEvents();
        if (c.message) {
            EXPECT_TRUE(e->text().isEmpty()) << c.field;
            EXPECT_EQ(ui->texts(), QStringList{QString::fromUtf8(c.message)});
        } else {
            EXPECT_EQ(e->text(), c.typed);
            EXPECT_TRUE(ui->texts().isEmpty());
        }
    }
}

TEST_F(ArticleDialogs, CharacterSetAndOverlongStoredText) {
    // In Decimal mode only digits and the point get through: "1a2.-5e" keeps 1, 2, "." and 5,
    // giving "12.5".
    GbkLineEdit price(10, GbkLineEdit::Decimal);
    QTest::keyClicks(&price, QStringLiteral("1a2.-5e"));
    EXPECT_EQ(price.text(), QStringLiteral("12.5"));
    QTest::keyClick(&price, Qt::Key_Backspace);
    EXPECT_EQ(price.text(), QStringLiteral("12."));

    // A stored text longer than the limit is shown whole, can be shortened, never lengthened.
    GbkLineEdit name(10);
    // Six Chinese characters are 12 bytes, past the limit of 10. setText still keeps them all.
    name.setText(QStringLiteral("一二三四五六"));  // 12 bytes
    EXPECT_EQ(name.text(), QStringLiteral("一二三四五六"));
    name.setCursorPosition(6);
    // Any addition to an over-long text is refused, even one byte ("a" would make 13).
    QTest::keyClicks(&name, QStringLiteral("a"));
    EXPECT_EQ(name.text(), QStringLiteral("一二三四五六"));
    // After one deletion the text is exactly 10 bytes. Another Chinese character would make 12 and
    // "z" would make 11, so both are refused.
    QTest::keyClick(&name, Qt::Key_Backspace);
    EXPECT_EQ(name.text(), QStringLiteral("一二三四五"));
    type(&name, QStringLiteral("七"));
    EXPECT_EQ(name.text(), QStringLiteral("一二三四五"));
    QTest::keyClicks(&name, QStringLiteral("z"));
    EXPECT_EQ(name.text(), QStringLiteral("一二三四五"));
}

// ---------------------------------------------------------------------------
// Article data

TEST_F(ArticleDialogs, RequiredFieldsInOrderAndPriceCheckedBeforeAnyStatement) {
    // A valid article, spoiled in one or two fields per case. When two fields are emptied, the
    // message names the one checked first: code before name, unit before price.
    const ArticleEdit::Fields full{QStringLiteral("X1"), QString(), QStringLiteral("尺子"), QString(),
                                   QStringLiteral("把"), QStringLiteral("2.5"), QString(), QString()};
    struct Case {
        void (*spoil)(ArticleEdit::Fields&);
        ArticleEdit::Field field;
        const char* message;
    } cases[] = {
        {[](ArticleEdit::Fields& f) { f.code.clear(); f.name.clear(); }, ArticleEdit::Field::Code, "物品编码 不能为空！"},
        {[](ArticleEdit::Fields& f) { f.name = QStringLiteral("  "); }, ArticleEdit::Field::Name, "物品名称 不能为空！"},
        {[](ArticleEdit::Fields& f) { f.unit.clear(); f.price.clear(); }, ArticleEdit::Field::Unit, "单位 不能为空！"},
        {[](ArticleEdit::Fields& f) { f.price.clear(); }, ArticleEdit::Field::Price, "单价 不能为空！"},
        {[](ArticleEdit::Fields& f) { f.price = QStringLiteral("1.2.3"); }, ArticleEdit::Field::Price,
         "单价 不是有效的数字！请重新录入！"},
        {[](ArticleEdit::Fields& f) { f.price = QStringLiteral("."); }, ArticleEdit::Field::Price,
         "单价 不是有效的数字！请重新录入！"},
        {[](ArticleEdit::Fields& f) { f.price = QStringLiteral("1000000"); }, ArticleEdit::Field::Price,
         "单价不能超过 999999.9999！请重新录入！"},
    };
    // Both `create` and `update` must refuse with the same message. The final count of one row,
    // still coded A001, shows that neither wrote anything.
    for (const Case& c : cases) {
        ArticleEdit::Fields f = full;
        c.spoil(f);
        qlonglong newId = 0;
        const ArticleEdit::Outcome created = ArticleEdit::create(f, &newId);
        EXPECT_EQ(created.field, c.field) << c.message;
        EXPECT_EQ(created.message, QString::fromUtf8(c.message));
        const ArticleEdit::Outcome updated = ArticleEdit::update(id, f);
        EXPECT_EQ(updated.message, QString::fromUtf8(c.message));
    }
    EXPECT_EQ(count(QStringLiteral("select * from UArticle")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select theNum from UArticle")).toString(), QStringLiteral("A001"));
}

// The caller's "2" must come back once through `saved`. Quotes in the name, standard and remark
// are stored as typed. thePY is rebuilt from the new name: its ASCII letters in upper case without
// the quote or space, then the initials of the two Chinese characters. PName keeps B-02, which was
// not touched.
TEST_F(ArticleDialogs, EditorSavesQuotesAndRecomputesPinyin) {
    exec(QStringLiteral("update UArticle set AType='工具', PName='B-02', thePY='OLD' where ID=?"), {aid});
    TfrmA_M dlg(nullptr, id, QStringLiteral("2"));
    QStringList refreshedFor;
    QObject::connect(&dlg, &TfrmA_M::saved, [&](const QString& caller) { refreshedFor << caller; });
    dlg.show();
    EXPECT_EQ(dlg.GroupBox1->Edit1->text(), QStringLiteral("A001"));
    EXPECT_EQ(dlg.GroupBox1->DBLookupComboBox1->currentText(), QStringLiteral("工具"));
    EXPECT_EQ(dlg.GroupBox1->DBLookupComboBox2->currentText(), QStringLiteral("B-02"));

    dlg.GroupBox1->Edit2->setText(QStringLiteral("O'Brien 扳手"));
    dlg.GroupBox1->Edit3->setText(QStringLiteral("10\""));
    dlg.GroupBox1->Edit5->setText(QStringLiteral("12.5"));
    dlg.GroupBox1->Edit6->setText(QStringLiteral("it's"));
    setLookupKey(dlg.GroupBox1->DBLookupComboBox1, QStringLiteral("办公用品"));
    dlg.BitBtn1->click();

    EXPECT_TRUE(ui->messages.isEmpty()) << ui->lastText().toStdString();
    EXPECT_EQ(refreshedFor, QStringList{QStringLiteral("2")});
    EXPECT_EQ(rowsText(QStringLiteral("select AName, AStandard, APrice, Remark, thePY, AType, PName from UArticle where ID=?"), {aid}),
              QStringLiteral("O'Brien 扳手|10\"|12.5|it's|OBRIENBS|办公用品|B-02"));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// "b002" clashes with the stored "B002", so the code check ignores case. The article keeps A001
// and the dialog stays open.
TEST_F(ArticleDialogs, EditorRefusesACodeAnotherArticleHas) {
    addArticle(QStringLiteral("B002"), QStringLiteral("尺子"));
    TfrmA_M dlg(nullptr, id, QString());
    dlg.show();
    dlg.GroupBox1->Edit1->setText(QStringLiteral("b002"));
    dlg.BitBtn1->click();
    EXPECT_EQ(ui->lastText(), QStringLiteral("物品编码 重复！该编码已被其他物品使用！"));
    EXPECT_EQ(count(QStringLiteral("select * from UArticle where theNum='A001'")), 1);
    EXPECT_TRUE(dlg.isVisible());
}

// The article box is disabled, so only the pinyin field can change. The pinyin is stored exactly
// as typed, lowercase and hyphen included, unlike the code the editor rebuilds from the name.
TEST_F(ArticleDialogs, PinyinEditorStoresTheCodeAsTyped) {
    TfrmAPY dlg(nullptr, id, QStringLiteral("2"));
    int saved = 0;
    QObject::connect(&dlg, &TfrmAPY::saved, [&] { ++saved; });
    dlg.show();
    EXPECT_FALSE(dlg.GroupBox1->isEnabled());
    EXPECT_EQ(dlg.GroupBox1->Edit2->text(), QStringLiteral("签字笔"));
    dlg.Edit7->clear();
    dlg.BitBtn1->click();
    EXPECT_EQ(ui->lastText(), QStringLiteral("拼音码 不能为空！"));
    dlg.Edit7->setText(QStringLiteral("qzb-x"));
    dlg.BitBtn1->click();
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(scalar(QStringLiteral("select thePY from UArticle where ID=?"), {aid}).toString(), QStringLiteral("qzb-x"));
}

// The modal runner receives the dialog instead of running it modally, works it, and returns its
// result. Edit8 left empty is stored as 0. The changed name and price are ignored: AName stays and
// APrice keeps 1.
TEST_F(ArticleDialogs, WarningDialogWritesOnlyTheThreeWarningColumns) {
    exec(QStringLiteral("update UArticle set YJMin=3, YJMax=30, theYJ='否' where ID=?"), {aid});
    int refreshed = 0;
    ArticleTools::setModalRunner([&](QDialog* d) {
        auto* yj = qobject_cast<TfrmA_YJ*>(d);
        EXPECT_NE(yj, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("A001 签字笔 预警设置"));
        d->show();
        EXPECT_EQ(yj->Edit7->text(), QStringLiteral("3"));
        EXPECT_EQ(yj->Edit8->text(), QStringLiteral("30"));
        EXPECT_FALSE(yj->CheckBox1->isChecked());
        // The article fields are plainly read-only: they take no keys and sit
        // on the window's colour, not on an entry field's white.
        QLineEdit* name = yj->GroupBox1->Edit2;
        QTest::keyClicks(name, QStringLiteral("x"));
        EXPECT_EQ(name->text(), QStringLiteral("签字笔"));
        const QImage shot = name->grab().toImage();
        // Samples 4 pixels from the field's right edge at mid-height, inside the field and away
        // from its text.
        EXPECT_EQ(shot.pixelColor(shot.width() - 4, shot.height() / 2), d->palette().color(QPalette::Window));
        EXPECT_NE(shot.pixelColor(shot.width() - 4, shot.height() / 2), QColor(Qt::white));
        // Whatever stands in the article fields is not saved.
        yj->GroupBox1->Edit2->setText(QStringLiteral("改了名字"));
        yj->GroupBox1->Edit5->setText(QStringLiteral("999"));
        yj->Edit7->setText(QStringLiteral("5"));
        yj->Edit8->clear();
        yj->CheckBox1->setChecked(true);
        yj->BitBtn1->click();
        return d->result();
    });
    ArticleTools::openWarnings(nullptr, id, QStringLiteral("A001"), QStringLiteral("签字笔"), [&] { ++refreshed; });
    EXPECT_EQ(ui->lastText(), QStringLiteral("A001 签字笔 预警设置 保存成功！"));
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(rowsText(QStringLiteral("select YJMin, YJMax, theYJ, AName from UArticle where ID=?"), {aid}),
              QStringLiteral("5|0|是|签字笔"));
    EXPECT_EQ(scalar(QStringLiteral("select APrice from UArticle where ID=?"), {aid}).toDouble(), 1.0);
}

// ---------------------------------------------------------------------------
// Quick article entry

TEST_F(ArticleDialogs, QuickEntryProposesTheNextCodeOfTheDay) {
    // A001 was created today; an article of another day does not count.
    exec(QStringLiteral("insert into UArticle(theNum, theDate, AName) values('OLD', '2024-03-06', '旧')"));
    // The proposed code is the day's digits followed by a four-digit count, here 0002. A001 was
    // made the same day and counts as 0001, while the OLD article of the day before is not
    // counted.
    EntryWindow caller;
    TfrmA_In empty(&caller, QStringLiteral("CG"));
    empty.show();
    EXPECT_EQ(empty.GroupBox1->Edit1->text(), QStringLiteral("2403070002"));
    // With a search text ("SQ" here) the search text is proposed as the code instead.
    TfrmA_In searched(&caller, QStringLiteral("SQ"), QStringLiteral("qzb"));
    searched.show();
    EXPECT_EQ(searched.GroupBox1->Edit1->text(), QStringLiteral("qzb"));
}

// The current cell (3, 1) holds "chizi", which the entry proposes as the code. The first save uses
// a001 and clashes with A001 regardless of case, so the line must stay empty. After the second
// save the line holds code, name, standard, unit, price, count 1, amount, remark and the new ID,
// and the cursor moves to the next line.
TEST_F(ArticleDialogs, QuickEntryCreatesTheArticleAndFillsTheLine) {
    EntryWindow caller;
    caller.grid->setCurrentCell(3, 1);
    caller.grid->setItem(3, 1, new QTableWidgetItem(QStringLiteral("chizi")));
    ArticleTools::setModalRunner([&](QDialog* d) {
        auto* in = qobject_cast<TfrmA_In*>(d);
        EXPECT_NE(in, nullptr);
        d->show();
        ArticleFieldsBox* box = in->GroupBox1;
        EXPECT_EQ(box->Edit1->text(), QStringLiteral("chizi"));
        // The code of an existing article (ignoring case) is refused and focused.
        box->Edit1->setText(QStringLiteral("a001"));
        // Typed key by key so the name goes through the field's own key handling.
        type(box->Edit2, QStringLiteral("钢尺'30"));
        box->Edit3->setText(QStringLiteral("30cm"));
        box->Edit4->setText(QStringLiteral("把"));
        type(box->Edit5, QStringLiteral("2.50"));
        box->Edit6->setText(QStringLiteral("备用"));
        setLookupKey(box->DBLookupComboBox1, QStringLiteral("工具"));
        in->BitBtn1->click();
        EXPECT_EQ(ui->lastText(), QStringLiteral("物品编码 添加重复！"));
        EXPECT_EQ(d->focusWidget(), box->Edit1);
        EXPECT_TRUE(caller.line(3).mid(1).join(QString()).isEmpty());
        box->Edit1->setText(QStringLiteral("2403070002"));
        in->BitBtn1->click();
        return d->result();
    });
    EXPECT_TRUE(ArticleTools::quickEntry(caller, QStringLiteral("CG"), QStringLiteral("chizi")));

    const qlonglong newId = scalar(QStringLiteral("select ID from UArticle where theNum='2403070002'")).toLongLong();
    ASSERT_GT(newId, aid);
    // thePY "GC30" is the initials of the two Chinese characters plus the digits, with the quote
    // dropped. YJMin 9, YJMax 99, theYJ 否 and FJCount 0 are what a new article gets, and PName
    // stays empty.
    EXPECT_EQ(rowsText(QStringLiteral("select theDate, AType, AName, AStandard, AUnit, thePY, Remark, YJMin, YJMax, theYJ, FJCount, "
                                      "PName from UArticle where ID=?"),
                       {newId}),
              QStringLiteral("2024-03-07|工具|钢尺'30|30cm|把|GC30|备用|9|99|否|0|"));
    EXPECT_EQ(scalar(QStringLiteral("select APrice from UArticle where ID=?"), {newId}).toDouble(), 2.5);
    // "2.50" typed appears as "2.5" in both the price and the amount column.
    EXPECT_EQ(caller.line(3), (QStringList{QStringLiteral("2403070002"), QStringLiteral("钢尺'30"), QStringLiteral("30cm"),
                                           QStringLiteral("把"), QStringLiteral("2.5"), QStringLiteral("1"),
                                           QStringLiteral("2.5"), QStringLiteral("备用"), QString::number(newId)}));
    EXPECT_EQ(caller.grid->currentRow(), 4);
    EXPECT_EQ(caller.grid->currentColumn(), 1);
}

// ---------------------------------------------------------------------------
// Pictures

TEST_F(ArticleDialogs, UploadReplacesThePictureAndRemakesTheThumbnail) {
    // The picture lives at <picture folder>/Image/<id>.jpg.
    const QString picture = Pictures::picturePath(id);
    EXPECT_EQ(picture, folder.path() + QStringLiteral("/Image/") + id + QStringLiteral(".jpg"));
    EXPECT_FALSE(QFileInfo::exists(Pictures::folder()));  // made on the first upload

    QDir().mkpath(work(QString()));
    const QString red = makeJpeg(work(QStringLiteral("red.jpg")), 400, 300, Qt::red);
    const QString blue = makeJpeg(work(QStringLiteral("blue.jpg")), 640, 480, Qt::blue);
    // The second store over an existing picture must replace it.
    QString error;
    ASSERT_TRUE(Pictures::store(red, picture, &error)) << error.toStdString();
    ASSERT_TRUE(Pictures::store(blue, picture, &error)) << error.toStdString();

    EXPECT_EQ(readAll(picture), readAll(blue));  // an exact copy
    const QString thumb = picture + QStringLiteral("_YS.jpg");
    // A 640×480 source still gives a 200×200 thumbnail. Its centre is checked with margins because
    // JPEG does not keep the exact blue.
    EXPECT_EQ(sizeOf(thumb), QSize(200, 200));
    EXPECT_GT(centreOf(thumb).blue(), 200);
    EXPECT_LT(centreOf(thumb).red(), 60);
    // No temporary "_temp.jpg" may be left beside the picture.
    EXPECT_FALSE(QFileInfo::exists(picture + QStringLiteral("_temp.jpg")));
}

TEST_F(ArticleDialogs, AFileThatIsNotAJpegLeavesTheStoredPicture) {
    const QString picture = Pictures::picturePath(id);
    QDir().mkpath(work(QString()));
    ASSERT_TRUE(Pictures::store(makeJpeg(work(QStringLiteral("red.jpg")), 300, 300, Qt::red), picture, nullptr));
    const QByteArray before = readAll(picture);
    const QByteArray thumbBefore = readAll(Pictures::thumbnailPath(picture));

    // Four bad sources: a PNG named .jpg, text, a JPEG cut to its first 40 bytes, and a missing
    // file. Each must fail with an error naming the file and leave the stored picture and
    // thumbnail byte for byte.
    QImage png(50, 50, QImage::Format_RGB32);
    png.fill(Qt::green);
    ASSERT_TRUE(png.save(work(QStringLiteral("green.jpg")), "PNG"));  // a PNG named .jpg
    writeFile(work(QStringLiteral("text.jpg")), "not a picture");
    writeFile(work(QStringLiteral("cut.jpg")), readAll(work(QStringLiteral("red.jpg"))).left(40));
    for (const char* name : {"green.jpg", "text.jpg", "cut.jpg", "missing.jpg"}) {
        QString error;
        EXPECT_FALSE(Pictures::store(work(QString::fromLatin1(name)), picture, &error)) << name;
        EXPECT_TRUE(error.contains(QString::fromLatin1(name))) << error.toStdString();
    }
    EXPECT_EQ(readAll(picture), before);
    EXPECT_EQ(readAll(Pictures::thumbnailPath(picture)), thumbBefore);

    // Through the window: the chosen file is refused at once and nothing can be uploaded.
    TfrmPic_M dlg(nullptr, QStringLiteral("A001 签字笔"), picture);
    dlg.show();
    // Choosing the text file is refused when it is chosen, and the upload button stays disabled.
    ui->files.enqueue(work(QStringLiteral("text.jpg")));
    dlg.Button1->click();
    EXPECT_TRUE(ui->lastText().contains(QStringLiteral("不是可读取的 JPEG 图片")));
    EXPECT_FALSE(dlg.Button2->isEnabled());
    EXPECT_EQ(readAll(picture), before);
}

TEST_F(ArticleDialogs, PictureFolderThatCannotBeMadeIsReportedAndNothingWritten) {
    // A plain file named "blocked" sits where the picture folder's parent must go. Creating the
    // folder fails and the error names the path.
    writeFile(folder.file(QStringLiteral("blocked")), "a file where the folder should be");
    session().PictureFolder = folder.file(QStringLiteral("blocked/Image"));
    QDir().mkpath(work(QString()));
    QString error;
    EXPECT_FALSE(Pictures::store(makeJpeg(work(QStringLiteral("red.jpg")), 100, 100, Qt::red),
                                 Pictures::picturePath(id), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("blocked"))) << error.toStdString();
}

// 50 % of 401×301 gives 200×150, with the halves dropped. Only the picture is rewritten; the
// thumbnail's bytes stay as they were.
TEST_F(ArticleDialogs, ShrinkHalvesBothSidesAndKeepsTheThumbnail) {
    const QString picture = Pictures::picturePath(id);
    QDir().mkpath(work(QString()));
    ASSERT_TRUE(Pictures::store(makeJpeg(work(QStringLiteral("red.jpg")), 401, 301, Qt::red), picture, nullptr));
    const QByteArray thumb = readAll(Pictures::thumbnailPath(picture));

    TfrmPic_M dlg(nullptr, QStringLiteral("A001 签字笔"), picture);
    dlg.show();
    EXPECT_EQ(dlg.pictureSize(), QSize(401, 301));
    dlg.Edit1->setText(QStringLiteral("50"));
    dlg.Button4->click();
    EXPECT_EQ(ui->lastText(), QStringLiteral("图片压缩 成功！"));
    EXPECT_EQ(sizeOf(picture), QSize(200, 150));
    EXPECT_EQ(dlg.pictureSize(), QSize(200, 150));
    EXPECT_EQ(readAll(Pictures::thumbnailPath(picture)), thumb);

    // A percentage that leaves no pixel is refused and changes nothing.
    const QByteArray before = readAll(picture);
    // 0 % leaves no pixel, so the shrink is refused and the picture's bytes stay the same.
    dlg.Edit1->setText(QStringLiteral("0"));
    dlg.Button4->click();
    EXPECT_TRUE(ui->lastText().startsWith(QStringLiteral("图片压缩 失败！")));
    EXPECT_EQ(readAll(picture), before);
}

TEST_F(ArticleDialogs, PictureManagerUploadsAndDeletes) {
    const QString picture = Pictures::picturePath(id);
    QDir().mkpath(work(QString()));
    TfrmPic_M dlg(nullptr, QStringLiteral("A001 签字笔"), picture);
    dlg.show();
    // With no picture stored, upload and delete start disabled.
    EXPECT_FALSE(dlg.Button2->isEnabled());
    EXPECT_FALSE(dlg.Button5->isEnabled());
    ui->files.enqueue(makeJpeg(work(QStringLiteral("red.jpg")), 120, 90, Qt::red));
    dlg.Button1->click();
    EXPECT_FALSE(QFileInfo::exists(picture));  // chosen, not stored yet
    dlg.Button2->click();
    EXPECT_EQ(ui->lastText(), QStringLiteral("图片上传 成功！"));
    EXPECT_EQ(sizeOf(picture), QSize(120, 90));
    EXPECT_TRUE(dlg.Button5->isEnabled());

    // Without the right to delete, nothing happens and nothing is asked.
    session().CanDelete = QStringLiteral("否");
    ui->clear();
    dlg.Button5->click();
    EXPECT_TRUE(ui->messages.isEmpty());
    session().CanDelete = QStringLiteral("是");

    // A no keeps the picture. The yes that follows removes both the picture and its thumbnail and
    // disables delete again, with two questions and one success recorded in order.
    ui->answers.enqueue(false);
    dlg.Button5->click();
    EXPECT_TRUE(QFileInfo::exists(picture));
    ui->answers.enqueue(true);
    dlg.Button5->click();
    EXPECT_EQ(ui->texts(), (QStringList{QStringLiteral("确认要删除吗？该删除将不可恢复！"),
                                        QStringLiteral("确认要删除吗？该删除将不可恢复！"),
                                        QStringLiteral("图片删除 成功！")}));
    EXPECT_FALSE(QFileInfo::exists(picture));
    EXPECT_FALSE(QFileInfo::exists(Pictures::thumbnailPath(picture)));
    EXPECT_FALSE(dlg.Button5->isEnabled());
}

TEST_F(ArticleDialogs, PictureListLaysNineTilesOutFourFourOne) {
    // Nine articles start with "A" and Z999 does not, so the filter with "A%" leaves nine tiles.
    for (int i = 2; i <= 9; ++i) addArticle(QStringLiteral("A00%1").arg(i), QStringLiteral("物品%1").arg(i));
    addArticle(QStringLiteral("Z999"), QStringLiteral("另一类"));
    QDir().mkpath(work(QString()));
    ASSERT_TRUE(Pictures::store(makeJpeg(work(QStringLiteral("red.jpg")), 64, 64, Qt::red), Pictures::picturePath(id), nullptr));

    TfrmPic_List dlg(nullptr, QStringLiteral(" AND (theNum like ?)"), {QStringLiteral("A%")});
    dlg.show();
    ASSERT_EQ(dlg.tileCount(), 9);
    PictureListView* view = dlg.ScrollBox1;
    PictureListModel* model = dlg.model();
    QMap<int, int> perRow;
    // Tiles are 216×234 at x = 16 + 224·n and rows 240 apart from y = 8. Nine tiles therefore fall
    // 4, 4 and 1 into rows at 8, 248 and 488.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QRect tile = view->visualRect(model->index(row));
        EXPECT_EQ(tile.size(), QSize(216, 234));
        EXPECT_EQ((tile.x() - 16) % 224, 0);
        ++perRow[tile.y()];
    }
    EXPECT_EQ(perRow, (QMap<int, int>{{8, 4}, {248, 4}, {488, 1}}));

    const QModelIndex first = model->index(0);
    ASSERT_EQ(first.data(PictureListModel::IdRole).toString(), id);
    EXPECT_EQ(first.data().toString(), QStringLiteral("签字笔"));
    EXPECT_EQ(first.data(Qt::ToolTipRole).toString(), QStringLiteral("签字笔"));
    const QRect picture = view->pictureRect(first);
    // The picture area is 200×200, 8 pixels in and 16 down from the tile's top-left corner.
    EXPECT_EQ(picture, QRect(view->visualRect(first).topLeft() + QPoint(8, 16), QSize(200, 200)));
    EXPECT_TRUE(QFileInfo::exists(first.data(PictureListModel::ThumbnailPathRole).toString()));
    // The thumbnail is painted in the middle of its place; a tile without one stays empty.
    const QImage shot = view->viewport()->grab().toImage();
    const QColor inside = shot.pixelColor(picture.center());
    EXPECT_GT(inside.red(), 200);
    EXPECT_LT(inside.green(), 60);
    // Only A001 has a thumbnail, so the second tile's picture area shows the viewport's background
    // colour.
    EXPECT_EQ(shot.pixelColor(view->pictureRect(model->index(1)).center()), view->viewport()->palette().color(QPalette::Window));

    QStringList opened;
    ArticleTools::setModalRunner([&](QDialog* d) {
        opened << d->windowTitle() + QLatin1Char('|') + d->objectName();
        return 0;
    });
    // The caption and the frame are no part of the picture: a click there opens nothing.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(first).topLeft() + QPoint(12, 4));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(first).bottomLeft() + QPoint(100, -4));
    EXPECT_TRUE(opened.isEmpty());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, picture.center());
    EXPECT_EQ(opened, QStringList{QStringLiteral("A001 签字笔|frmPic_V")});
    // A double click opens the picture once.
    opened.clear();
    const QPoint third = view->pictureRect(model->index(2)).center();
    // A real double click arrives as press and release, then the double-click event, then another
    // release; the viewer must open once for the whole sequence.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, third);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, third, view->viewport()->mapToGlobal(third), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &dbl);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, third);
    EXPECT_EQ(opened, QStringList{QStringLiteral("A003 物品3|frmPic_V")});
}

TEST_F(ArticleDialogs, PictureListThumbnailsAreBoundedAndNeverEnlarged) {
    // Thumbnails put in the folder by hand: too large, small, not a picture, missing.
    struct Case {
        QSize stored;  // empty: bytes that are no picture; invalid: no file
        QSize shown;   // (0, 0): nothing
    } cases[] = {
        {QSize(400, 100), QSize(200, 50)},
        {QSize(50, 80), QSize(50, 80)},
        {QSize(0, 0), QSize(0, 0)},
        {QSize(-1, -1), QSize(0, 0)},
    };
    QList<qlonglong> ids{aid};
    for (int i = 1; i < 4; ++i) ids << addArticle(QStringLiteral("A00%1").arg(i + 1), QStringLiteral("物品%1").arg(i + 1));
    for (int i = 0; i < 4; ++i) {
        const QString file = Pictures::thumbnailPath(Pictures::picturePath(QString::number(ids[i])));
        // QSize(0, 0) is empty but valid and means a file of bad bytes. QSize(-1, -1) is invalid
        // and means no file.
        if (cases[i].stored.isEmpty() && cases[i].stored.isValid()) writeFile(file, "not a picture");
        else if (cases[i].stored.isValid()) {
            QDir().mkpath(QFileInfo(file).absolutePath());
            makeJpeg(file, cases[i].stored.width(), cases[i].stored.height(), Qt::blue);
        }
    }
    TfrmPic_List dlg(nullptr);
    dlg.show();
    PictureListModel* model = dlg.model();
    ASSERT_EQ(dlg.tileCount(), 4);
    // 400×100 is scaled to fit 200 wide, giving 200×50. 50×80 is not enlarged. Both bad cases give
    // a null image of size (0, 0).
    for (int i = 0; i < 4; ++i) EXPECT_EQ(model->thumbnail(i).size(), cases[i].shown) << i;

    // The wide one is drawn in the middle of its place: blue in the centre, the background above.
    const QImage shot = dlg.ScrollBox1->viewport()->grab().toImage();
    const QRect place = dlg.ScrollBox1->pictureRect(model->index(0));
    EXPECT_GT(shot.pixelColor(place.center()).blue(), 200);
    // The 50-pixel-high image is centred in the 200-pixel place, so 40 pixels above the centre
    // lies outside it and shows the background.
    EXPECT_EQ(shot.pixelColor(place.center() - QPoint(0, 40)), dlg.ScrollBox1->viewport()->palette().color(QPalette::Window));
}

// Rows hold four tiles and the viewport two whole rows, so Page Up and Page Down move by eight.
// Every move stays within 0 to 22. Up at the top, Left at the first tile and Right at the last do
// not move, and Page Down from 16 stops at 22.
TEST_F(ArticleDialogs, PictureListMovesBetweenTilesByKeyboard) {
    // 23 articles: five full rows and three tiles in the sixth.
    for (int i = 2; i <= 23; ++i) addArticle(QStringLiteral("A%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("物品%1").arg(i));
    TfrmPic_List dlg(nullptr);
    dlg.resize(dlg.width(), 600);
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    PictureListView* view = dlg.ScrollBox1;
    ASSERT_EQ(dlg.tileCount(), 23);
    ASSERT_TRUE(view->hasFocus());
    // A viewport of two whole rows pages by eight tiles.
    ASSERT_EQ(view->viewport()->height() / 240, 2);
    ASSERT_EQ(view->currentIndex().row(), 0);

    struct Step {
        Qt::Key key;
        int row;
    } steps[] = {
        {Qt::Key_Right, 1}, {Qt::Key_Down, 5},     {Qt::Key_Left, 4},     {Qt::Key_Up, 0},    {Qt::Key_Up, 0},
        {Qt::Key_Left, 0},  {Qt::Key_PageDown, 8}, {Qt::Key_PageDown, 16}, {Qt::Key_PageDown, 22},
        {Qt::Key_PageUp, 14}, {Qt::Key_End, 22},  {Qt::Key_Right, 22},   {Qt::Key_Home, 0},  {Qt::Key_Tab, 1},
        {Qt::Key_Backtab, 0},
        // Down from the fourth column of the fifth row: the sixth row ends before it, the last tile is next.
        {Qt::Key_End, 22},  {Qt::Key_Up, 18},      {Qt::Key_Right, 19},   {Qt::Key_Down, 22},
    };
    // After each key the current tile must lie wholly inside the viewport.
    for (const Step& s : steps) {
        QTest::keyClick(view, s.key);
        EXPECT_EQ(view->currentIndex().row(), s.row) << QKeySequence(s.key).toString().toStdString();
        // The current tile is scrolled into sight.
        EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(view->currentIndex())))
            << QKeySequence(s.key).toString().toStdString();
    }

    QStringList opened;
    ArticleTools::setModalRunner([&](QDialog* d) {
        opened << d->windowTitle();
        return 0;
    });
    // Return, Enter and Space each open the current tile's viewer. Home and Right only move, so
    // three viewers open: A023, A001 and A002.
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(view, Qt::Key_Enter);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(opened, (QStringList{QStringLiteral("A023 物品23"), QStringLiteral("A001 签字笔"), QStringLiteral("A002 物品2")}));
}

// One article plus 399 made by the recursive statement. Codes run B001 to B399 (the last three
// digits of 1000 + i), and each gets a copy of A001's thumbnail.
TEST_F(ArticleDialogs, PictureListReadsOnlyTheThumbnailsOnScreen) {
    // 400 articles, every one with a thumbnail.
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 399) "
                        "insert into UArticle(theNum, theDate, AName, AUnit, APrice, thePY, FJCount, YJMin, YJMax, theYJ) "
                        "select 'B' || substr(cast(1000 + i as text), 2), '2024-03-07', '物品' || i, '个', 1, '', 0, 9, 99, '否' from n"));
    QDir().mkpath(work(QString()));
    ASSERT_TRUE(Pictures::store(makeJpeg(work(QStringLiteral("red.jpg")), 64, 64, Qt::red), Pictures::picturePath(id), nullptr));
    const QByteArray thumbnail = readAll(Pictures::thumbnailPath(Pictures::picturePath(id)));
    QSqlQuery q = dm->db().query(QStringLiteral("select ID from UArticle where ID <> ?"), {aid});
    while (q.next()) writeFile(Pictures::thumbnailPath(Pictures::picturePath(q.value(0).toString())), thumbnail);

    TfrmPic_List dlg(nullptr);
    dlg.resize(dlg.width(), 600);
    dlg.show();
    PictureListView* view = dlg.ScrollBox1;
    PictureListModel* model = dlg.model();
    ASSERT_EQ(dlg.tileCount(), 400);
    // Grabbing the viewport paints it, which is what makes the model read thumbnails.
    const auto redAt = [&](int row) {
        const QImage shot = view->viewport()->grab().toImage();
        return shot.pixelColor(view->pictureRect(model->index(row)).center()).red() > 200;
    };
    EXPECT_TRUE(redAt(0));
    // Three rows meet a viewport of about 550 pixels.
    const int onScreen = model->thumbnailReads();
    EXPECT_GT(onScreen, 0);
    // Three rows of four tiles can meet the viewport, so the first paint reads between 1 and 12
    // thumbnails.
    EXPECT_LE(onScreen, 12);
    // Painting again reads nothing.
    EXPECT_TRUE(redAt(1));
    EXPECT_EQ(model->thumbnailReads(), onScreen);

    QTest::keyClick(view, Qt::Key_End);
    EXPECT_TRUE(redAt(399));
    EXPECT_LE(model->thumbnailReads(), onScreen + 12);
    // The cache keeps at most its limit: scrolling page by page with room
    // for eight thumbnails leaves at most eight.
    model->setCacheLimit(8 * 157);
    // From row 399 eight Page Ups of eight tiles reach 335, painting after each so every page's
    // thumbnails are read.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(view, Qt::Key_PageUp);
        view->viewport()->grab();
    }
    EXPECT_EQ(view->currentIndex().row(), 399 - 8 * 8);
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_LE(model->cachedKilobytes(), 8 * 157);
    // The first tile's thumbnail is still drawn after the cache has dropped entries, so an evicted
    // thumbnail is read again.
    EXPECT_TRUE(redAt(0));
}

// ---------------------------------------------------------------------------
// Accessories

TEST_F(ArticleDialogs, AccessoriesMoveTheArticleCountByTheirQuantity) {
    // The last argument names the caller, and `closed` hands it back when the dialog closes.
    TfrmA_FJ dlg(nullptr, QStringLiteral("A001 签字笔 附件管理"), id, QStringLiteral("Article_Q"));
    QStringList closedFor;
    QObject::connect(&dlg, &TfrmA_FJ::closed, [&](const QString& c) { closedFor << c; });
    dlg.show();
    EXPECT_EQ(dlg.Edit2->text(), QStringLiteral("1"));

    // A save adds the quantity to FJCount (3 + 1 = 4), then empties the name and resets the
    // quantity to 1.
    dlg.Edit1->setText(QStringLiteral("笔帽"));
    dlg.Edit2->setText(QStringLiteral("3"));
    dlg.Edit3->setText(QStringLiteral("it's red"));
    dlg.BitBtn1->click();
    EXPECT_EQ(ui->lastText(), QStringLiteral("A001 签字笔 附件管理 附件保存成功！"));
    EXPECT_EQ(dlg.Edit2->text(), QStringLiteral("1"));
    EXPECT_TRUE(dlg.Edit1->text().isEmpty());
    dlg.Edit1->setText(QStringLiteral("笔芯"));
    dlg.BitBtn1->click();
    EXPECT_EQ(scalar(QStringLiteral("select FJCount from UArticle where ID=?"), {aid}).toInt(), 4);
    ASSERT_EQ(dlg.DBGrid1->rowCount(), 2);
    // The remark is shown with its quote, and the ID column stays hidden.
    EXPECT_EQ(dlg.DBGrid1->text(0, QStringLiteral("备注")), QStringLiteral("it's red"));
    EXPECT_TRUE(dlg.DBGrid1->isFieldHidden(QStringLiteral("ID")));

    // Refusals change nothing.
    dlg.Edit1->clear();
    dlg.BitBtn1->click();
    EXPECT_EQ(ui->lastText(), QStringLiteral("附件名称 不能为空！"));
    dlg.Edit1->setText(QStringLiteral("x"));
    dlg.Edit2->clear();
    dlg.BitBtn1->click();
    EXPECT_EQ(ui->lastText(), QStringLiteral("数量 不能为空！"));
    EXPECT_EQ(scalar(QStringLiteral("select FJCount from UArticle where ID=?"), {aid}).toInt(), 4);

    // Deleting the first row, with confirmation, subtracts its quantity 3, so FJCount falls from 4
    // to 1.
    dlg.DBGrid1->setCurrentRow(0);
    ui->answers.enqueue(true);
    dlg.D1->trigger();
    EXPECT_EQ(scalar(QStringLiteral("select FJCount from UArticle where ID=?"), {aid}).toInt(), 1);
    EXPECT_EQ(dlg.DBGrid1->rowCount(), 1);

    dlg.close();
    EXPECT_EQ(closedFor, QStringList{QStringLiteral("Article_Q")});
}

TEST_F(ArticleDialogs, AccessoryCountAndRowChangeTogetherOrNotAtAll) {
    // A name longer than the column takes is refused by the database after
    // the count was raised: the raise is undone with it.
    EXPECT_THROW(Accessories::add(id, QString(31, QLatin1Char('n')), QStringLiteral("5"), QString()), DbError);
    // The raised count was undone together with the failed row, so count and row change in one
    // transaction.
    EXPECT_EQ(scalar(QStringLiteral("select FJCount from UArticle where ID=?"), {aid}).toInt(), 0);
    EXPECT_EQ(count(QStringLiteral("select * from UAccessory")), 0);
}

// ---------------------------------------------------------------------------
// Attached files

TEST_F(ArticleDialogs, ReuploadWithAnotherExtensionUpdatesTheRow) {
    // 1310720 bytes is 1.25 × 1048576, shown as "1.25 MB" and stored as FSize 1.25.
    writeFile(work(QStringLiteral("manual.pdf")), QByteArray(1310720, 'p'));  // 1.25 MB
    writeFile(work(QStringLiteral("manual.doc")), "doc");
    TfrmWJ_Up up(nullptr, QStringLiteral("A001 签字笔 文件上传"), id);
    // A save before any file is chosen is refused with a message.
    up.BitBtn1->click();
    EXPECT_EQ(ui->lastText(), QStringLiteral("上传文件 不能为空，请单击 打开文件！"));
    ui->files.enqueue(work(QStringLiteral("manual.pdf")));
    up.Button1->click();
    EXPECT_EQ(up.LabSize->text(), QStringLiteral("1.25 MB"));
    up.BitBtn1->click();
    EXPECT_EQ(ui->lastText(), QStringLiteral("A001 签字笔 文件上传 保存成功！"));
    EXPECT_EQ(rowsText(QStringLiteral("select FType, FSize from UAFiles where AID=?"), {aid}),
              QStringLiteral("pdf|1.25"));
    EXPECT_EQ(dm->myRetAF(id), id + QStringLiteral(".pdf"));

    QString error;
    // Calls `upload` directly, past the dialog. The article keeps one row, whose extension is now
    // doc. The file is copied to Files/<id>.doc, and the earlier pdf stays on disk.
    ASSERT_TRUE(ArticleFiles::upload(id, ArticleFiles::describe(work(QStringLiteral("manual.doc"))), &error));
    EXPECT_EQ(count(QStringLiteral("select * from UAFiles")), 1);
    EXPECT_EQ(dm->myRetAF(id), id + QStringLiteral(".doc"));
    const QString files = folder.path() + QStringLiteral("/Files/");
    EXPECT_EQ(readAll(files + id + QStringLiteral(".doc")), QByteArray("doc"));
    EXPECT_TRUE(QFileInfo::exists(files + id + QStringLiteral(".pdf")));  // the earlier file stays

    // The same extension again replaces the stored file.
    writeFile(work(QStringLiteral("v2.doc")), "doc v2");
    ASSERT_TRUE(ArticleFiles::upload(id, ArticleFiles::describe(work(QStringLiteral("v2.doc"))), &error));
    EXPECT_EQ(readAll(files + id + QStringLiteral(".doc")), QByteArray("doc v2"));
}

TEST_F(ArticleDialogs, FailedCopyLeavesTheRowAsItWas) {
    writeFile(work(QStringLiteral("a.pdf")), "pdf");
    // A plain file named "Files" blocks the files folder. The copy fails, the error names it, and
    // no row is written.
    writeFile(folder.file(QStringLiteral("Files")), "a file where the folder should be");
    QString error;
    EXPECT_FALSE(ArticleFiles::upload(id, ArticleFiles::describe(work(QStringLiteral("a.pdf"))), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Files"))) << error.toStdString();
    EXPECT_EQ(count(QStringLiteral("select * from UAFiles")), 0);

    // A source that vanished between choosing and uploading.
    QFile::remove(folder.file(QStringLiteral("Files")));
    // The source is described first and deleted afterwards, so `upload` must notice the missing
    // file itself.
    ArticleFiles::Chosen gone = ArticleFiles::describe(work(QStringLiteral("a.pdf")));
    QFile::remove(gone.path);
    EXPECT_FALSE(ArticleFiles::upload(id, gone, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("a.pdf")));
    EXPECT_EQ(count(QStringLiteral("select * from UAFiles")), 0);
}

TEST_F(ArticleDialogs, DownloadNeverOverwrites) {
    writeFile(work(QStringLiteral("a.pdf")), "stored");
    ASSERT_TRUE(ArticleFiles::upload(id, ArticleFiles::describe(work(QStringLiteral("a.pdf"))), nullptr));
    const QString target = folder.file(QStringLiteral("out"));
    QDir().mkpath(target);
    writeFile(target + QLatin1Char('/') + id + QStringLiteral(".pdf"), "mine");

    QStringList captions;
    // Inside the dialog: OK with no path gives a message. The folder chosen next already holds
    // <id>.pdf, so the download fails instead of overwriting it, and exactly two messages are
    // recorded.
    ArticleTools::setModalRunner([&](QDialog* d) {
        auto* down = qobject_cast<TfrmWJ_Do*>(d);
        EXPECT_NE(down, nullptr);
        captions << d->windowTitle();
        down->BitBtn1->click();
        ui->files.enqueue(target);
        down->Button1->click();
        down->BitBtn1->click();
        return d->result();
    });
    ArticleTools::downloadFile(nullptr, id, QStringLiteral("A001"), QStringLiteral("签字笔"));
    EXPECT_EQ(captions, QStringList{QStringLiteral("A001 签字笔 文件下载")});
    ASSERT_EQ(ui->messages.size(), 2);
    EXPECT_EQ(ui->messages[0].text, QStringLiteral("下载路径 不能为空，请单击 选择路径！"));
    EXPECT_TRUE(ui->messages[1].text.startsWith(QStringLiteral("文件下载 失败！"))) << ui->messages[1].text.toStdString();
    EXPECT_EQ(readAll(target + QLatin1Char('/') + id + QStringLiteral(".pdf")), QByteArray("mine"));

    QFile::remove(target + QLatin1Char('/') + id + QStringLiteral(".pdf"));
    QString error;
    // With the existing file removed, the same download copies the stored bytes.
    ASSERT_TRUE(ArticleFiles::download(dm->myRetAF(id), target, &error)) << error.toStdString();
    EXPECT_EQ(readAll(target + QLatin1Char('/') + id + QStringLiteral(".pdf")), QByteArray("stored"));

    // An article without a file: the message instead of the dialog.
    const QString other = QString::number(addArticle(QStringLiteral("B001"), QStringLiteral("尺子")));
    captions.clear();
    // For an article with no stored file a message is shown instead, and the runner is never
    // called.
    ArticleTools::downloadFile(nullptr, other, QStringLiteral("B001"), QStringLiteral("尺子"));
    EXPECT_TRUE(captions.isEmpty());
    EXPECT_EQ(ui->lastText(), QStringLiteral("B001 尺子 没有上传文件！"));
}

// ---------------------------------------------------------------------------
// The entry points

TEST_F(ArticleDialogs, EntryPointsOpenTheirDialogsWithTheirCaptions) {
    QStringList opened;
    // Each dialog is rejected at once and recorded as object name and caption, in the order
    // opened.
    ArticleTools::setModalRunner([&](QDialog* d) {
        opened << d->objectName() + QLatin1Char('|') + d->windowTitle();
        d->reject();
        return d->result();
    });
    const QString code = QStringLiteral("A001"), name = QStringLiteral("签字笔");
    int refreshed = 0;
    ArticleTools::openAccessories(nullptr, id, code, name, QStringLiteral("Article_M"), [&] { ++refreshed; });
    ArticleTools::openPictureManager(nullptr, id, code, name);
    ArticleTools::openPictureViewer(nullptr, id, code, name);
    ArticleTools::openPictureList(nullptr);
    ArticleTools::uploadFile(nullptr, id, code, name);
    ArticleTools::editArticle(nullptr, id, QStringLiteral("2"));
    ArticleTools::editPinyin(nullptr, id, QStringLiteral("2"));
    // An empty grid: nothing opens.
    ArticleTools::openAccessories(nullptr, QString(), QString(), QString(), QStringLiteral("Article_M"));
    // Without the right to modify the editors do not open.
    session().CanModify = QStringLiteral("否");
    ArticleTools::editArticle(nullptr, id, QStringLiteral("2"));
    ArticleTools::editPinyin(nullptr, id, QStringLiteral("2"));

    EXPECT_EQ(opened, (QStringList{QStringLiteral("frmA_FJ|A001 签字笔 附件管理"), QStringLiteral("frmPic_M|A001 签字笔"),
                                   QStringLiteral("frmPic_V|A001 签字笔"), QStringLiteral("frmPic_List|图片列表"),
                                   QStringLiteral("frmWJ_Up|A001 签字笔 文件上传"), QStringLiteral("frmA_M|物品信息"),
                                   QStringLiteral("frmAPY|修改物品拼音码")}));
    EXPECT_EQ(refreshed, 1);  // the accessory dialog refreshes its caller when it closes
    // `picturePath` follows `session().PictureFolder` whenever it changes.
    EXPECT_EQ(ArticleTools::picturePath(id), session().PictureFolder + QLatin1Char('/') + id + QStringLiteral(".jpg"));
    session().PictureFolder = QStringLiteral("/srv/kelvora/Image");
    EXPECT_EQ(ArticleTools::picturePath(QStringLiteral("17")), QStringLiteral("/srv/kelvora/Image/17.jpg"));
}
