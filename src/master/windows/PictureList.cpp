/*
 * Shows the articles a caller's condition keeps as a scrolling grid of framed thumbnail tiles,
 * four to a row, and opens the chosen one in a picture viewer. PictureListModel reads the IDs and
 * names, then reads thumbnails lazily, keeping them in a cache counted in kilobytes.
 * PictureListView places every tile at Pictures::tileGeometry, shifted by the scroll bars. It
 * paints only the rows in the exposed area and emits pictureChosen for a click inside a picture,
 * or for Enter or Space on the current tile. TfrmPic_List loads the model on its first show and
 * maps a chosen tile back to its article for the viewer.
 */
#include "master/windows/PictureList.h"

#include "app/TfrmDM.h"
#include "master/windows/ArticleTools.h"
#include "master/windows/Pictures.h"
#include "platform/Guard.h"

#include <QFile>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSqlQuery>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The layout of the tiles, taken from Pictures::tileGeometry: four per row.
constexpr int Columns = 4;
// The first tile's geometry is read once and kept; pitchX and pitchY are the distances from it to
// the next tile in its row and to the first tile of the next row.
const QRect& firstTile() {
    static const QRect r = Pictures::tileGeometry(0);
    return r;
}
int pitchX() { return Pictures::tileGeometry(1).x() - firstTile().x(); }
// Tile Columns is the first tile of the second row, so the difference of the y values is the row
// pitch.
int pitchY() { return Pictures::tileGeometry(Columns).y() - firstTile().y(); }
// Space right of the last column and below the last row.
constexpr int Margin = 8;
constexpr int RightMargin = 16;
// The picture inside its tile.
const QPoint PictureOffset(8, 16);
// The caption sits on the frame's top line, which runs this far below the tile's top.
constexpr int FrameTop = 7;
constexpr int CaptionLeft = 8;
constexpr int CaptionPadding = 3;

// The cache cost is in kilobytes, so this allows 32 MiB of thumbnails.
constexpr int DefaultCacheKilobytes = 32 * 1024;

} // namespace

// ---------------------------------------------------------------------------
// PictureListModel

PictureListModel::PictureListModel(QObject* parent) : QAbstractListModel(parent) {
    cache_.setMaxCost(DefaultCacheKilobytes);
}

// The rows are read completely before the reset, so the view keeps the old tiles until the new
// list is ready. The cache is cleared because it is keyed by row, and the rows now name other
// articles.
void PictureListModel::load(const QString& condition, const QVariantList& params) {
    std::vector<qint64> ids;
    QStringList names;
    QSqlQuery q = DM().db().query(QStringLiteral("select ID, AName from UArticle where (ID > 0) ") + condition +
                                      QStringLiteral(" ORDER BY ID"),
                                  params);
    while (q.next()) {
        ids.push_back(q.value(0).toLongLong());
        names.push_back(q.value(1).toString());
    }
    beginResetModel();
    ids_ = std::move(ids);
    names_ = std::move(names);
    cache_.clear();
    endResetModel();
}

int PictureListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : static_cast<int>(ids_.size());
}

QVariant PictureListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return names_.at(index.row());
    case IdRole:
        return id(index.row());
    case ThumbnailPathRole:
        return thumbnailPath(index.row());
    default:
        return {};
    }
}

// The ID as text, which is the form picturePath and the "Img_" names use.
QString PictureListModel::id(int row) const { return QString::number(ids_.at(static_cast<size_t>(row))); }

QString PictureListModel::name(int row) const { return names_.at(row); }

QString PictureListModel::thumbnailPath(int row) const {
    return Pictures::thumbnailPath(Pictures::picturePath(id(row)));
}

QPixmap PictureListModel::thumbnail(int row) const {
    // A thumbnail that failed to read is cached as a null pixmap (its cost is at least 1), so a
    // missing file is opened only once until the next load or until the cache drops it.
    if (const QPixmap* cached = cache_.object(row)) return *cached;
    ++reads_;
    QPixmap pm;
    // Opened here so that a missing file costs one failed open (the reader,
    // given a name, would also try the name with every picture suffix).
    QFile file(thumbnailPath(row));
    if (file.open(QIODevice::ReadOnly)) {
        QImageReader reader(&file, "jpeg");
        // An unreadable header gives an invalid size of -1 by -1, which is never above the limits,
        // so the image is then read unscaled.
        const QSize size = reader.size();
        // A thumbnail larger than its place is read at the size it is drawn.
        if (size.width() > Pictures::ThumbWidth || size.height() > Pictures::ThumbHeight)
            reader.setScaledSize(size.scaled(Pictures::ThumbWidth, Pictures::ThumbHeight, Qt::KeepAspectRatio));
        QImage image;
        if (reader.read(&image)) pm = QPixmap::fromImage(std::move(image));
    }
    // The cost is the pixmap's size in kilobytes: for example, 120 by 90 pixels at depth 32 gives
    // 43200 bytes, so a cost of 42.
    const qint64 bytes = pm.isNull() ? 0 : qint64(pm.width()) * pm.height() * pm.depth() / 8;
    cache_.insert(row, new QPixmap(pm), std::max<qint64>(1, bytes / 1024));
    return pm;
}

// ---------------------------------------------------------------------------
// PictureListView

PictureListView::PictureListView(QWidget* parent) : QAbstractItemView(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(true);
    // With Tab key navigation on, Tab and Shift+Tab move between tiles as well as arrows do.
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The tiles stand on the window's background, like group boxes on a panel.
    viewport()->setBackgroundRole(QPalette::Window);
    // The hand over a picture shows where a click opens it.
    setMouseTracking(true);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // released_ is set by mouseReleaseEvent before the base class emits clicked, so only a
        // click inside the picture opens it; a click on the frame or caption just selects the
        // tile.
        if (pictureRect(index).contains(released_)) emit pictureChosen(index);
    });
}

void PictureListView::setModel(QAbstractItemModel* model) {
    pictures_ = qobject_cast<PictureListModel*>(model);
    // Only a PictureListModel is accepted; any other model leaves the view with no model at all,
    // since pictures_ is what is passed on.
    Q_ASSERT(pictures_ || !model);
    QAbstractItemView::setModel(pictures_);
}

int PictureListView::count() const { return pictures_ ? pictures_->rowCount() : 0; }

QSize PictureListView::contentSize() const {
    // The width always spans all four columns plus RightMargin, whatever the count; the height
    // reaches the last tile's bottom plus Margin, or 0 when there are no tiles.
    const int width = Pictures::tileGeometry(Columns - 1).right() + RightMargin;
    const int n = count();
    return QSize(width, n ? Pictures::tileGeometry(n - 1).bottom() + Margin : 0);
}

int PictureListView::horizontalOffset() const { return horizontalScrollBar()->value(); }

int PictureListView::verticalOffset() const { return verticalScrollBar()->value(); }

QRect PictureListView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= count()) return {};
    // Tile geometry is in content coordinates; subtracting the scroll offsets gives viewport
    // coordinates.
    return Pictures::tileGeometry(index.row()).translated(-horizontalOffset(), -verticalOffset());
}

QRect PictureListView::pictureRect(const QModelIndex& index) const {
    const QRect tile = visualRect(index);
    if (tile.isNull()) return {};
    // The thumbnail's place inside the tile; the hover cursor and the click-to-open test both use
    // it.
    return QRect(tile.topLeft() + PictureOffset, QSize(Pictures::ThumbWidth, Pictures::ThumbHeight));
}

// The point is mapped to content coordinates, and the column and row come from integer division by
// the pitches. For example, with a first tile at x 8 and a pitch of 200, x 450 gives column 2. The
// final contains() check rejects points in the gaps between tiles and past the last tile.
QModelIndex PictureListView::indexAt(const QPoint& point) const {
    const QPoint p = point + QPoint(horizontalOffset(), verticalOffset());
    if (p.x() < firstTile().x() || p.y() < firstTile().y()) return {};
    const int column = (p.x() - firstTile().x()) / pitchX();
    const int row = (p.y() - firstTile().y()) / pitchY();
    if (column >= Columns) return {};
    const qint64 i = qint64(row) * Columns + column;
    if (i >= count() || !Pictures::tileGeometry(static_cast<int>(i)).contains(p)) return {};
    return model()->index(static_cast<int>(i), 0, rootIndex());
}

// Gives the range of tile rows the rectangle (in content coordinates) overlaps, clamped to the
// rows that exist; {0, -1} is the empty range, for no tiles or an area above the first row. For
// example, 10 tiles make 3 rows, so last is never above 2.
std::pair<int, int> PictureListView::rowsIn(const QRect& r) const {
    const int n = count();
    if (!n || r.bottom() < firstTile().y()) return {0, -1};
    const int rows = (n + Columns - 1) / Columns;
    const int first = std::max(0, (r.top() - firstTile().y()) / pitchY());
    const int last = std::min(rows - 1, (r.bottom() - firstTile().y()) / pitchY());
    return {first, last};
}

void PictureListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || index.row() >= count()) return;
    const QRect t = Pictures::tileGeometry(index.row());
    // Margin is included above and below, so a tile scrolled into view keeps some space around it.
    const int top = t.top() - Margin, bottom = t.bottom() + Margin;
    const int h = viewport()->height();
    int v = verticalOffset();
    switch (hint) {
    case PositionAtTop:
        v = top;
        break;
    case PositionAtBottom:
        v = bottom - h;
        break;
    case PositionAtCenter:
        v = t.center().y() - h / 2;
        break;
    case EnsureVisible:
        // A tile above the view, or taller than the view, is aligned to the top; one below the
        // view is aligned to the bottom; a tile already in view does not move.
        if (top < v || bottom - top > h) v = top;
        else if (bottom > v + h) v = bottom - h;
        break;
    }
    verticalScrollBar()->setValue(v);
    const int w = viewport()->width();
    int x = horizontalOffset();
    // Scrolling left goes to t.left() - firstTile().x(), so the margin before the first column
    // stays visible.
    if (t.left() < x || t.width() > w) x = t.left() - firstTile().x();
    else if (t.right() + RightMargin > x + w) x = t.right() + RightMargin - w;
    horizontalScrollBar()->setValue(x);
}

QModelIndex PictureListView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int n = count();
    if (!n) return {};
    const QModelIndex current = currentIndex();
    int i = current.isValid() ? current.row() : 0;
    // A page is the number of whole rows that fit the viewport (at least one), times four tiles.
    const int page = std::max(1, viewport()->height() / pitchY()) * Columns;
    switch (action) {
    case MoveLeft:
    case MovePrevious:
        i = std::max(0, i - 1);
        break;
    case MoveRight:
    case MoveNext:
        i = std::min(n - 1, i + 1);
        break;
    case MoveUp:
        if (i >= Columns) i -= Columns;
        break;
    case MoveDown:
        // Down from a column the last row does not reach goes to the last tile.
        if (i + Columns < n) i += Columns;
        else if ((n - 1) / Columns > i / Columns) i = n - 1;
        break;
    case MovePageUp:
        // Within the first page, Page Up goes to the same column of the first row.
        i = i >= page ? i - page : i % Columns;
        break;
    case MovePageDown:
        i = std::min(n - 1, i + page);
        break;
    case MoveHome:
        i = 0;
        break;
    case MoveEnd:
        i = n - 1;
        break;
    }
    return model()->index(i, 0, rootIndex());
}

void PictureListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) {
    // The rubber band comes in viewport coordinates, and the tile geometry is in content
    // coordinates, so it is shifted by the scroll offsets first.
    const QRect r = rect.normalized().translated(horizontalOffset(), verticalOffset());
    QItemSelection selection;
    const auto [first, last] = rowsIn(r);
    for (int row = first; row <= last; ++row) {
        for (int c = 0; c < Columns; ++c) {
            const int i = row * Columns + c;
            if (i >= count()) break;
            // Only tiles the rectangle actually touches are selected; the gaps of a row select
            // nothing.
            if (Pictures::tileGeometry(i).intersects(r)) {
                const QModelIndex index = model()->index(i, 0, rootIndex());
                selection.select(index, index);
            }
        }
    }
    selectionModel()->select(selection, flags);
}

QRegion PictureListView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const QRect visible = viewport()->rect();
    for (const QItemSelectionRange& range : selection) {
        for (int i = range.top(); i <= range.bottom(); ++i) {
            const QRect r = visualRect(model()->index(i, 0, rootIndex()));
            // Only tiles inside the viewport add to the region that is repainted.
            if (r.intersects(visible)) region += r;
        }
    }
    return region;
}

void PictureListView::updateGeometries() {
    const QSize content = contentSize();
    const QSize view = viewport()->size();
    horizontalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setPageStep(view.width());
    // The ranges are how far the content exceeds the viewport, and never negative, so content
    // smaller than the view gives no scrolling.
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - view.width()));
    verticalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setRange(0, std::max(0, content.height() - view.height()));
    QAbstractItemView::updateGeometries();
}

void PictureListView::reset() {
    QAbstractItemView::reset();
    // The scroll ranges follow the new rows at once, not at the next layout.
    updateGeometries();
}

// The pixels already drawn are moved; the offsets themselves are read from the scroll bars when
// painting.
void PictureListView::scrollContentsBy(int dx, int dy) { viewport()->scroll(dx, dy); }

void PictureListView::paintEvent(QPaintEvent* e) {
    if (!pictures_) return;
    QPainter p(viewport());
    const QPoint offset(horizontalOffset(), verticalOffset());
    const QRect area = e->rect().translated(offset);
    // Only rows that meet the exposed area are visited, so thumbnails are read from disk only as
    // their tiles come into view.
    const auto [first, last] = rowsIn(area);
    for (int row = first; row <= last; ++row) {
        for (int c = 0; c < Columns; ++c) {
            const int i = row * Columns + c;
            if (i >= count()) break;
            const QRect tile = Pictures::tileGeometry(i);
            if (tile.intersects(area)) paintTile(p, i, tile.translated(-offset));
        }
    }
}

void PictureListView::paintTile(QPainter& p, int row, const QRect& tile) const {
    // The frame, broken where the caption crosses its top line.
    const QFontMetrics fm(font());
    // The caption is elided to the tile's width minus its left inset and padding on both sides.
    const int captionRoom = tile.width() - 2 * CaptionLeft - 2 * CaptionPadding;
    const QString caption = fm.elidedText(pictures_->name(row), Qt::ElideRight, captionRoom);
    const QRect captionRect(tile.left() + CaptionLeft, tile.top(),
                            caption.isEmpty() ? 0 : fm.horizontalAdvance(caption) + 2 * CaptionPadding, fm.height());
    p.save();
    // Clipping the caption's rectangle out of the tile leaves a gap in the frame's top line, where
    // the caption is drawn afterwards. An empty caption has a zero-width rectangle, which leaves
    // the frame whole.
    p.setClipRegion(QRegion(tile) - QRegion(captionRect));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel offset puts the 1-pixel antialiased line on whole pixels; the frame starts
    // FrameTop below the tile's top, so the line runs through the middle of the caption.
    p.drawRoundedRect(QRectF(tile.left() + 0.5, tile.top() + FrameTop + 0.5, tile.width() - 1, tile.height() - FrameTop - 1), 3, 3);
    p.restore();
    if (!caption.isEmpty()) {
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(captionRect, Qt::AlignCenter, caption);
    }

    // The thumbnail, centred and never enlarged; nothing when there is none.
    const QRect place(tile.topLeft() + PictureOffset, QSize(Pictures::ThumbWidth, Pictures::ThumbHeight));
    const QPixmap pm = pictures_->thumbnail(row);
    if (!pm.isNull()) {
        // boundedTo keeps a small thumbnail at its own size, while a larger one is fitted with its
        // aspect ratio; the result is centred in its place.
        const QSize s = pm.size().scaled(place.size(), Qt::KeepAspectRatio).boundedTo(pm.size());
        p.drawPixmap(QRect(place.topLeft() + QPoint((place.width() - s.width()) / 2, (place.height() - s.height()) / 2), s), pm);
    }
    // The current tile is outlined only while the view has the focus.
    if (hasFocus() && currentIndex().row() == row) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(place.adjusted(1, 1, -1, -1));
    }
}

void PictureListView::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    const bool overPicture = pictureRect(indexAt(pos)).contains(pos);
    const Qt::CursorShape shape = overPicture ? Qt::PointingHandCursor : Qt::ArrowCursor;
    // The cursor is set only when the shape changes, not on every move.
    if (viewport()->cursor().shape() != shape) viewport()->setCursor(shape);
    QAbstractItemView::mouseMoveEvent(e);
}

void PictureListView::mouseReleaseEvent(QMouseEvent* e) {
    // Recorded before the base class handles the release, because the base class emits clicked
    // during that call.
    released_ = e->position().toPoint();
    QAbstractItemView::mouseReleaseEvent(e);
}

void PictureListView::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Enter, Return or Space opens the current tile; with no current tile the key goes on to
        // the base class.
        if (currentIndex().isValid()) {
            emit pictureChosen(currentIndex());
            e->accept();
            return;
        }
        break;
    default:
        break;
    }
    QAbstractItemView::keyPressEvent(e);
}

// ---------------------------------------------------------------------------
// TfrmPic_List

TfrmPic_List::TfrmPic_List(QWidget* parent, const QString& condition, const QVariantList& params)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      condition_(condition),
      params_(params) {
    setObjectName(QStringLiteral("frmPic_List"));
    setWindowTitle(QStringLiteral("图片列表"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    model_ = new PictureListModel(this);
    ScrollBox1 = new PictureListView(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setModel(model_);
    outer->addWidget(ScrollBox1);
    // A chosen tile is passed as the name "Img_<ID>", which myClick takes apart again.
    connectGuarded(ScrollBox1, &PictureListView::pictureChosen, this,
                   [this](const QModelIndex& index) { myClick(QStringLiteral("Img_") + model_->id(index.row())); });
    // The width leaves room for the four columns plus the vertical scroll bar.
    resize(ScrollBox1->contentSize().width() + ScrollBox1->verticalScrollBar()->sizeHint().width() + 8, 2 * 240 + 120);
}

void TfrmPic_List::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The tiles are loaded only on the first show, not again on later shows.
    if (!shown_) {
        shown_ = true;
        guarded([this] { FormShow(); });
    }
}

void TfrmPic_List::FormShow() {
    myImage();
    ScrollBox1->setFocus();
}

void TfrmPic_List::myImage() {
    model_->load(condition_, params_);
    // The first tile is the current one, so that Enter opens it straight away.
    if (model_->rowCount()) ScrollBox1->setCurrentIndex(model_->index(0));
}

int TfrmPic_List::tileCount() const { return model_->rowCount(); }

void TfrmPic_List::myClick(const QString& controlName) {
    // The ID is the text after "Img_", e.g. "Img_42" gives "42". Text that is not a whole number
    // ends the method silently.
    const QString id = controlName.mid(controlName.indexOf(QStringLiteral("Img_")) + 4);
    bool ok = false;
    const qlonglong key = id.toLongLong(&ok);
    if (!ok) return;
    QSqlQuery q = DM().db().query(QStringLiteral("select AName, theNum from UArticle where (ID = ?)"), {key});
    if (!q.next()) return;
    // The caption is the article number, a space, and the name. An ID with no row in UArticle
    // opens nothing.
    const QString caption = q.value(1).toString() + QLatin1Char(' ') + q.value(0).toString();
    TfrmPic_V viewer(this, caption, Pictures::picturePath(id));
    ArticleTools::runModal(&viewer);
}
