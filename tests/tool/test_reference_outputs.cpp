// The command line's reports and prints of the demo database, clock fixed, are
// exactly the ones kept in tests/tool/reference: a change in the layout of the
// code must leave every figure, text and page as it was.
//
// Reports are compared byte for byte. A PDF carries its creation time and font
// subsets that differ from run to run, so a print is compared by its text
// (pdftotext -layout, one form feed per page) and by the picture of every page
// (pdftoppm at 36 dpi in grey, as MD5), which holds the bars of barcodes and the
// modules of QR codes.

#include "TempFolder.h"
#include "ToolProgram.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace {

// The path is fixed at build time: KELVORA_SOURCE_DIR is pasted onto the folder literal, so the
// reference files are read from the source tree and not from the build folder.
QString referenceFile(const QString& name) {
    return QStringLiteral(KELVORA_SOURCE_DIR "/tests/tool/reference/") + name;
}

// A file that cannot be opened reads as an empty array, so callers treat emptiness as a missing
// reference and assert on it before comparing.
QByteArray readAll(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ProcessRun {
    int code;
    QByteArray out;
    QByteArray err;
};

// Each process inherits the caller's environment plus KELVORA_TODAY fixed to 2026-06-30, so the
// tool's today matches the references. The wait allows up to ten minutes. A crashed process is
// reported as -1, so it can never pass for exit code 0.
ProcessRun run(const QString& program, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELVORA_TODAY"), QStringLiteral("2026-06-30"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(600000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

ProcessRun tool(const QStringList& args) { return run(QStringLiteral(KELVORA_TOOL), args); }

class ReferenceOutputs : public ::testing::Test {
protected:
    // The demo booked on the run's engine: the same outputs from a server's database.
    static void SetUpTestSuite() {
        // With a server run but no server at hand, nothing is built and folder_ stays null, so the
        // ASSERT_TRUE(folder_) in SetUp fails any test that gets past the server check.
        if (PgTest::serverRun() && !PgTest::available()) return;
        folder_ = new TempFolder;
        data_ = new ToolProgram;
        ASSERT_TRUE(data_->init(dir()));
        // The demo is booked once for the whole suite. Both tests only read this folder, so their
        // outputs do not depend on which test runs first.
        const ProcessRun demo = tool({QStringLiteral("demo"), dir(), QStringLiteral("--scale"), QStringLiteral("1")});
        ASSERT_EQ(demo.code, 0) << demo.err.toStdString();
    }
    static void TearDownTestSuite() {
        // When SetUpTestSuite returned early, both pointers are still null, and deleting them does
        // nothing.
        delete data_;
        data_ = nullptr;
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        if (PgTest::serverRun()) KELVORA_NEED_SERVER();
        ASSERT_TRUE(folder_);
    }
    // This is valid only after SetUpTestSuite has made folder_, which SetUp asserts before any
    // test calls it.
    static QString dir() { return folder_->path(); }
    static TempFolder* folder_;
    static ToolProgram* data_;
};
TempFolder* ReferenceOutputs::folder_ = nullptr;
ToolProgram* ReferenceOutputs::data_ = nullptr;

TEST_F(ReferenceOutputs, ReportsAreByteIdentical) {
    struct Case {
        const char* reference;
        QStringList args;
    };
    const QList<Case> cases = {
        {"daily.tsv", {"daily", "--from", "2026-06-01", "--to", "2026-06-30"}},
        {"monthly.tsv", {"monthly", "--from", "2025-07-01", "--to", "2026-06-30"}},
        {"yearly.tsv", {"yearly", "--from", "2016-01-01", "--to", "2026-06-30"}},
        {"monthly_bj.tsv", {"monthly", "--from", "2025-01-01", "--to", "2025-12-31", "--storage", "备件仓库"}},
    };
    for (const Case& c : cases) {
        // For "daily.tsv" the arguments become report daily <folder> --from 2026-06-01 --to
        // 2026-06-30. "report" goes in first, and then the folder lands after the report kind, at
        // index 2.
        QStringList args = c.args;
        args.insert(0, QStringLiteral("report"));
        args.insert(2, dir());
        const ProcessRun r = tool(args);
        EXPECT_EQ(r.code, 0) << c.reference << r.err.toStdString();
        const QByteArray expected = readAll(referenceFile(QString::fromLatin1(c.reference)));
        // Without this check, a missing reference and an empty output would compare equal and
        // pass.
        ASSERT_FALSE(expected.isEmpty()) << c.reference;
        EXPECT_EQ(r.out, expected) << c.reference;
    }
}

TEST_F(ReferenceOutputs, PrintsHaveTheSameTextAndPages) {
    // Both poppler tools are needed by every case, so the whole test is skipped rather than half
    // run.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "poppler-utils (pdftotext, pdftoppm) are not installed";
    struct Case {
        const char* name;
        QStringList args;
    };
    // These are the article numbers for the three label layouts; each label case appends them
    // after its layout word.
    const QStringList articles = {"1606300001", "1606300002", "1606300015"};
    const QList<Case> cases = {
        {"USQ", {"print", "USQ", "1607140001"}},
        {"UIn_CG", {"print", "UIn_CG", "1608110001"}},
        {"UOut_TH", {"print", "UOut_TH", "1610280001"}},
        {"UOut_LY", {"print", "UOut_LY", "1607040001"}},
        {"UOut_JC", {"print", "UOut_JC", "1608010001"}},
        {"UIn_GH", {"print", "UIn_GH", "1608150001"}},
        {"UDB", {"print", "UDB", "1608250001"}},
        {"UOut_BS", {"print", "UOut_BS", "1608150001"}},
        {"UIn_BY", {"print", "UIn_BY", "1611080001"}},
        {"lab_barcode", QStringList{"labels", "barcode"} + articles},
        {"lab_a4", QStringList{"labels", "a4"} + articles},
        {"lab_qr", QStringList{"labels", "qr"} + articles},
    };
    // "MD5 NAME-PAGE.pgm" per line.
    QMap<QString, QByteArray> pageSums;
    // Lines without exactly two space-separated fields are dropped, such as the empty one after
    // the final newline. The map is keyed by the page file name, with the hex digest as its value.
    for (const QByteArray& line : readAll(referenceFile(QStringLiteral("pages.md5"))).split('\n'))
        if (const QList<QByteArray> f = line.split(' '); f.size() == 2) pageSums.insert(QString::fromLatin1(f[1]), f[0]);
    ASSERT_FALSE(pageSums.isEmpty());

    TempFolder out;
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        const QString pdf = out.file(name + QStringLiteral(".pdf"));
        QStringList args = c.args;
        // The folder goes after the command word, e.g. print <folder> UOut_JC 1608010001 --pdf
        // <out>/UOut_JC.pdf.
        args.insert(1, dir());
        args << QStringLiteral("--pdf") << pdf;
        const ProcessRun r = tool(args);
        ASSERT_EQ(r.code, 0) << c.name << r.err.toStdString();

        // "-" sends the text to standard output, which is then compared with NAME.txt from the
        // references.
        const ProcessRun text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        ASSERT_EQ(text.code, 0) << c.name;
        EXPECT_EQ(text.out, readAll(referenceFile(name + QStringLiteral(".txt")))) << c.name;

        // pdftoppm writes one grey PGM per page, named prefix-N.pgm. N is read back from the
        // reference keys below, so the page numbering in pages.md5 must match what pdftoppm
        // writes.
        const QString prefix = out.file(QStringLiteral("page_") + name);
        ASSERT_EQ(run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("36"), QStringLiteral("-gray"), pdf,
                                                   prefix})
                      .code,
                  0);
        int pages = 0;
        for (auto it = pageSums.cbegin(); it != pageSums.cend(); ++it) {
            // The trailing '-' stops a key from being taken for a case whose name is only the
            // start of another's. The QMap visits the keys in sorted order.
            if (!it.key().startsWith(name + QLatin1Char('-'))) continue;
            ++pages;
            const QString page = it.key().mid(name.size() + 1).chopped(4);  // "1" of "NAME-1.pgm"
            const QByteArray image = readAll(prefix + QLatin1Char('-') + page + QStringLiteral(".pgm"));
            // A page listed in the references but not rendered counts as a failure, not a silent
            // skip.
            ASSERT_FALSE(image.isEmpty()) << c.name << " page " << page.toStdString();
            EXPECT_EQ(QCryptographicHash::hash(image, QCryptographicHash::Md5).toHex(), it.value())
                << c.name << " page " << page.toStdString();
        }
        EXPECT_GT(pages, 0) << c.name;
        // pdftotext -layout ends each page with a form feed. This catches a PDF with more pages
        // than pages.md5 lists, which the loop above would not see.
        EXPECT_EQ(text.out.count('\f'), pages) << c.name;
    }
}

} // namespace
