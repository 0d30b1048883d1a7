/*
 * Handles article pictures as files: decoding and checking JPEGs, storing a chosen JPEG with its
 * 200 × 200 thumbnail, shrinking a stored picture in place, and deleting a picture with its
 * thumbnail. It also holds the two dialogs that use them. In TfrmPic_M, Button1 reads a file into
 * chosen_ and only previews it. Button2, Button4 and Button5 call store, shrink and remove on
 * path_, then call myLoadImg, which re-reads the stored file into size_ and re-enables the
 * buttons. Both dialogs run FormShow once, on their first showEvent.
 */
#include "master/windows/Pictures.h"

#include "app/Session.h"
#include "master/windows/GbkLineEdit.h"
#include "platform/AppPaths.h"
#include "platform/Guard.h"
#include "platform/TempFiles.h"
#include "platform/Ui.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QImageWriter>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QVBoxLayout>

namespace Pictures {

namespace {

// folder() appends "Image" to this with no separator of its own, so the value is used as a prefix
// as it stands.
QString programFolder() { return session().AppPath.isEmpty() ? AppPaths::appPath() : session().AppPath; }

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// Puts from in place of to, replacing a file of that name in one step.
bool replaceFile(const QString& from, const QString& to, QString* error) {
    // When this fails, from is left where it is; makeThumbnail and store delete it themselves.
    QString why;
    if (!TempFiles::replace(from, to, &why)) {
        if (error) *error = QStringLiteral("无法写入文件 %1：%2").arg(native(to), why);
        return false;
    }
    return true;
}

// An existing directory returns at once; mkpath creates every missing parent in one call.
bool ensureFolderOf(const QString& file, QString* error) {
    const QString dir = QFileInfo(file).absolutePath();
    if (QFileInfo(dir).isDir()) return true;
    if (QDir().mkpath(dir)) return true;
    if (error) *error = QStringLiteral("无法创建图片文件夹 %1！").arg(native(dir));
    return false;
}

// Writes the thumbnail of image to picture + "_temp.jpg".
bool writeThumbnailTemp(const QString& picture, const QImage& image, int w, int h, QString* temp, QString* error) {
    *temp = picture + QStringLiteral("_temp.jpg");
    // IgnoreAspectRatio stretches to exactly w × h, so a 400 × 100 picture becomes a distorted 200
    // × 200 thumbnail; a null result (failed scaling) is treated like a failed write.
    const QImage small = image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImageWriter writer(*temp, "jpeg");
    writer.setQuality(100);
    if (small.isNull() || !writer.write(small)) {
        if (error) *error = QStringLiteral("无法写入文件 %1：%2").arg(native(*temp), writer.errorString());
        QFile::remove(*temp);
        return false;
    }
    return true;
}

// Writes image over file as JPEG quality 100; the old file stays when it fails.
bool saveJpeg(const QImage& image, const QString& file, QString* error) {
    // QSaveFile writes beside the target and renames only on commit, so cancelWriting or a failed
    // commit leaves the existing file untouched.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error) *error = QStringLiteral("无法写入文件 %1：%2").arg(native(file), out.errorString());
        return false;
    }
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(100);
    if (!writer.write(image)) {
        out.cancelWriting();
        if (error) *error = QStringLiteral("无法写入文件 %1：%2").arg(native(file), writer.errorString());
        return false;
    }
    if (!out.commit()) {
        if (error) *error = QStringLiteral("无法写入文件 %1：%2").arg(native(file), out.errorString());
        return false;
    }
    return true;
}

// Larger pictures than this are not made by shrinking (or enlarging).
constexpr qint64 MaxSide = 20000;
// Both limits apply: 10000 × 7000 has each side within MaxSide but 70 million pixels, so shrink
// refuses it.
constexpr qint64 MaxPixels = 64LL * 1000 * 1000;

} // namespace

QString folder() {
    if (!session().PictureFolder.isEmpty()) return session().PictureFolder;
    return programFolder() + QStringLiteral("Image");
}

QString picturePath(const QString& articleId) {
    QString f = folder();
    // A separator is added only when missing: "D:/pics" gives "D:/pics/57.jpg", while "D:\pics\"
    // gives "D:\pics\57.jpg".
    if (!f.endsWith(QLatin1Char('/')) && !f.endsWith(QLatin1Char('\\'))) f += QLatin1Char('/');
    return f + articleId + QStringLiteral(".jpg");
}

QString thumbnailPath(const QString& picture) { return picture + QStringLiteral("_YS.jpg"); }

bool readJpeg(const QString& file, QImage* image, QString* error, QByteArray* bytes) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("无法读取文件 %1：%2").arg(native(file), f.errorString());
        return false;
    }
    // The whole file is kept in memory so the same bytes can be decoded and, for store, written
    // out unchanged.
    QByteArray data = f.readAll();
    f.close();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage img;
    // format() looks at the content, not the file name, so a PNG renamed to .jpg is refused.
    if (reader.format() != "jpeg" || !reader.read(&img) || img.isNull()) {
        if (error) *error = QStringLiteral("%1 不是可读取的 JPEG 图片！").arg(native(file));
        return false;
    }
    if (image) *image = img;
    if (bytes) *bytes = data;
    return true;
}

bool makeThumbnail(const QString& picture, const QImage& image, int w, int h, QString* error) {
    QString temp;
    if (!writeThumbnailTemp(picture, image, w, h, &temp, error)) return false;
    // If the thumbnail cannot be put in place, the temporary file is deleted and the old thumbnail
    // stays.
    if (!replaceFile(temp, thumbnailPath(picture), error)) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

bool store(const QString& source, const QString& picture, QString* error) {
    QImage image;
    QByteArray bytes;
    if (!readJpeg(source, &image, error, &bytes)) return false;
    if (!ensureFolderOf(picture, error)) return false;
    // The thumbnail is made first, beside the picture; nothing is replaced
    // until both new files exist.
    QString temp;
    // If the picture write below fails, this temporary thumbnail is deleted, so both old files
    // stay as they were.
    if (!writeThumbnailTemp(picture, image, ThumbWidth, ThumbHeight, &temp, error)) return false;
    QSaveFile out(picture);
    // The source bytes are written, not the decoded image, so the stored picture is an exact copy
    // with no re-encoding.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        if (error) *error = QStringLiteral("无法写入文件 %1：%2").arg(native(picture), out.errorString());
        out.cancelWriting();
        QFile::remove(temp);
        return false;
    }
    if (!replaceFile(temp, thumbnailPath(picture), error)) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

bool shrink(const QString& picture, int percent, QSize* size, QString* error) {
    QImage image;
    if (!readJpeg(picture, &image, error)) return false;
    // The products are taken in qint64 so a large percent times a large width cannot overflow.
    // Example: 800 × 600 at 50 gives 400 × 300, and 1 percent of an 80-pixel width gives 0, which
    // is refused below.
    const qint64 w = static_cast<qint64>(percent) * image.width() / 100;
    const qint64 h = static_cast<qint64>(percent) * image.height() / 100;
    if (w < 1 || h < 1) {
        if (error) *error = QStringLiteral("压缩比例 太小，图片的宽或高将不足 1 像素！");
        return false;
    }
    if (w > MaxSide || h > MaxSide || w * h > MaxPixels) {
        if (error) *error = QStringLiteral("压缩比例 太大，图片将大于 %1 × %2 像素！").arg(w).arg(h);
        return false;
    }
    const QImage scaled = image.scaled(static_cast<int>(w), static_cast<int>(h), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull()) {
        if (error) *error = QStringLiteral("内存不足，无法压缩图片 %1！").arg(native(picture));
        return false;
    }
    // The thumbnail is not remade, because it was made from the picture at store time.
    if (!saveJpeg(scaled, picture, error)) return false;
    if (size) *size = scaled.size();
    return true;
}

bool remove(const QString& picture, QString* error) {
    QFile f(picture);
    // A file that is already gone is not an error. The picture is deleted before the thumbnail.
    if (f.exists() && !f.remove()) {
        if (error) *error = QStringLiteral("无法删除文件 %1：%2").arg(native(picture), f.errorString());
        return false;
    }
    QFile t(thumbnailPath(picture));
    if (t.exists() && !t.remove()) {
        if (error) *error = QStringLiteral("无法删除文件 %1：%2").arg(native(t.fileName()), t.errorString());
        return false;
    }
    return true;
}

// Column step 224 and row step 240 around a 216 × 234 tile leave 8 and 6 pixels between tiles.
// Example: i = 5 is column 1, row 1, giving QRect(240, 248, 216, 234).
QRect tileGeometry(int i) { return QRect(16 + 224 * (i % 4), 8 + 240 * (i / 4), 216, 234); }

} // namespace Pictures

// ---------------------------------------------------------------------------

PictureView::PictureView(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("Image1"));
    setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::Base);
}

namespace {
// With a resizable widget the label fills the area when the picture is smaller and stays centred;
// a larger pixmap raises the label's size hint and brings scroll bars.
QScrollArea* pictureArea(QWidget* parent, PictureView* view) {
    auto* area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("ScrollBox1"));
    area->setWidget(view);
    area->setWidgetResizable(true);
    area->setAlignment(Qt::AlignCenter);
    return area;
}

// Shows the picture file in view; the picture's size, or an empty size when
// there is no picture (a file that cannot be read says so).
QSize showPicture(PictureView* view, const QString& path) {
    // Clearing first keeps an earlier picture or text from lingering. A missing file shows
    // nothing, an unreadable one shows text, and both return an invalid size.
    view->clear();
    if (!QFileInfo::exists(path)) return QSize();
    QImage image;
    if (!Pictures::readJpeg(path, &image, nullptr)) {
        view->setText(QStringLiteral("图片无法读取"));
        return QSize();
    }
    view->setPixmap(QPixmap::fromImage(image));
    return image.size();
}

// A title bar with only a close button.
constexpr Qt::WindowFlags DialogFlags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
} // namespace

// ---------------------------------------------------------------------------
// TfrmPic_M

TfrmPic_M::TfrmPic_M(QWidget* parent, const QString& caption, const QString& picturePath)
    : QDialog(parent, DialogFlags), path_(picturePath) {
    setObjectName(QStringLiteral("frmPic_M"));
    setWindowTitle(caption.isEmpty() ? QStringLiteral("图片管理") : caption);
    resize(700, 600);

    auto* outer = new QVBoxLayout(this);
    Image1 = new PictureView(this);
    ScrollBox1 = pictureArea(this, Image1);
    outer->addWidget(ScrollBox1, 1);

    auto* row = new QHBoxLayout;
    // Auto-default is off so that Enter in Edit1 presses no button; Enter is wired to Button4Click
    // below instead.
    auto button = [this, row](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    Button1 = button("Button1", "打开");
    Button2 = button("Button2", "上传");
    row->addSpacing(16);
    row->addWidget(new QLabel(QStringLiteral("压缩比例："), this));
    Edit1 = new GbkLineEdit(4, GbkLineEdit::Digits, this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setText(QStringLiteral("100"));
    Edit1->setFixedWidth(60);
    Edit1->setAlignment(Qt::AlignRight);
    row->addWidget(Edit1);
    row->addWidget(new QLabel(QStringLiteral("%"), this));
    Button4 = button("Button4", "压缩");
    row->addSpacing(16);
    Button5 = button("Button5", "删除");
    row->addStretch();
    Button3 = button("Button3", "退出");
    outer->addLayout(row);

    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Edit1);
    setTabOrder(Edit1, Button4);
    setTabOrder(Button4, Button5);
    setTabOrder(Button5, Button3);

    connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connectGuarded(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connectGuarded(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the percentage field shrinks.
    connectGuarded(Edit1, &QLineEdit::returnPressed, this, [this] { Button4Click(); });
    // Nothing is loaded yet, so size_ and chosen_ are empty and upload and shrink start disabled.
    updateButtons();
}

void TfrmPic_M::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // shown_ makes FormShow run only on the first show; hiding and showing again does not reload
    // the picture.
    if (!shown_) {
        shown_ = true;
        guarded([this] { FormShow(); });
    }
}

void TfrmPic_M::FormShow() {
    myLoadImg();
    Button1->setFocus();
}

void TfrmPic_M::myLoadImg() {
    // size_ stays invalid for a missing or unreadable file, which keeps shrink disabled.
    size_ = showPicture(Image1, path_);
    updateButtons();
}

void TfrmPic_M::updateButtons() {
    // Delete depends only on the file existing, so an unreadable stored file can still be deleted.
    const bool stored = QFileInfo::exists(path_);
    Button2->setEnabled(!chosen_.isEmpty());
    Button4->setEnabled(size_.isValid());
    Button5->setEnabled(stored);
}

// The chosen file is only previewed. size_ still describes the stored picture, so shrink acts on
// the stored file, not the preview.
void TfrmPic_M::Button1Click() {
    const QString file = Ui::get().openFileName(QStringLiteral("打开"), QStringLiteral("JPEG 图片 (*.jpg *.jpeg *.JPG *.JPEG)"));
    if (file.isEmpty()) return;
    QImage image;
    QString error;
    if (!Pictures::readJpeg(file, &image, &error)) {
        showMessage(error);
        return;
    }
    chosen_ = file;
    Image1->setPixmap(QPixmap::fromImage(image));
    updateButtons();
    Button2->setFocus();
}

void TfrmPic_M::Button2Click() {
    if (chosen_.isEmpty()) return;
    QString error;
    if (!Pictures::store(chosen_, path_, &error)) {
        showMessage(QStringLiteral("图片上传 失败！") + error);
        // The stored picture is shown again to reflect the disk, and chosen_ is kept so the upload
        // can be retried.
        myLoadImg();
        return;
    }
    chosen_.clear();
    showMessage(QStringLiteral("图片上传 成功！"));
    myLoadImg();
}

void TfrmPic_M::Button4Click() {
    // Checked again because Enter in Edit1 reaches this even while Button4 is disabled.
    if (!size_.isValid()) return;
    if (Edit1->text().trimmed().isEmpty()) {
        showMessage(QStringLiteral("压缩比例 不能为空！"));
        Edit1->setFocus();
        return;
    }
    // A percent above 100 enlarges the picture, within MaxSide and MaxPixels.
    const int percent = Edit1->text().trimmed().toInt();
    QString error;
    // The new size is not taken here; myLoadImg reads it back from the saved file.
    if (!Pictures::shrink(path_, percent, nullptr, &error)) {
        showMessage(QStringLiteral("图片压缩 失败！") + error);
        Edit1->setFocus();
        return;
    }
    showMessage(QStringLiteral("图片压缩 成功！"));
    myLoadImg();
}

void TfrmPic_M::Button5Click() {
    if (!session().mayDelete()) return;
    if (!QFileInfo::exists(path_)) return;
    if (!confirmDelete()) return;
    QString error;
    if (!Pictures::remove(path_, &error)) {
        showMessage(QStringLiteral("图片删除 失败！") + error);
        myLoadImg();
        return;
    }
    showMessage(QStringLiteral("图片删除 成功！"));
    // Clearing chosen_ disables upload until another file is opened.
    chosen_.clear();
    myLoadImg();
}

// ---------------------------------------------------------------------------
// TfrmPic_V

TfrmPic_V::TfrmPic_V(QWidget* parent, const QString& caption, const QString& picturePath)
    : QDialog(parent, DialogFlags), path_(picturePath) {
    setObjectName(QStringLiteral("frmPic_V"));
    // Unlike TfrmPic_M, an empty caption stays empty.
    setWindowTitle(caption);
    resize(700, 600);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Image1 = new PictureView(this);
    outer->addWidget(pictureArea(this, Image1));
}

void TfrmPic_V::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!shown_) {
        shown_ = true;
        guarded([this] { FormShow(); });
    }
}

// The returned size is not needed in this dialog.
void TfrmPic_V::FormShow() { showPicture(Image1, path_); }
