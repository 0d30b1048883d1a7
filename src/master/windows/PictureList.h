#pragma once
// The picture list's model and view. The model holds only what every tile
// needs (the article's ID and name, read with one select); a tile's thumbnail
// is read from disk the first time the tile is painted and kept in a cache of
// bounded size, so a list of a hundred thousand articles costs a few
// megabytes and opens as fast as its select runs. The view lays the tiles out
// by arithmetic (Pictures::tileGeometry) and paints only the rows that are on
// screen; it creates no widget per article.

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QCache>
#include <QPixmap>
#include <QStringList>
#include <QVariantList>

#include <vector>

class PictureListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, ThumbnailPathRole };

    explicit PictureListModel(QObject* parent = nullptr);

    // Reads the articles the condition selects, in ID order. condition is
    // appended to "where (ID > 0)" with '?' for each of params. The cached
    // thumbnails are dropped.
    void load(const QString& condition, const QVariantList& params);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // DisplayRole and ToolTipRole: the article name; IdRole: its ID;
    // ThumbnailPathRole: where its thumbnail file is.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    QString id(int row) const;
    QString name(int row) const;
    QString thumbnailPath(int row) const;

    // The row's thumbnail, at most 200 × 200 pixels; a null pixmap when the
    // article has no readable thumbnail. Read from disk on the first call and
    // then served from the cache until the cache needs the room.
    QPixmap thumbnail(int row) const;

    // How many times a thumbnail was looked for on disk.
    int thumbnailReads() const { return reads_; }
    // The cache's size in kilobytes (a missing thumbnail counts 1).
    void setCacheLimit(int kilobytes) { cache_.setMaxCost(kilobytes); }
    int cachedKilobytes() const { return static_cast<int>(cache_.totalCost()); }

private:
    std::vector<qint64> ids_;
    QStringList names_;
    QString folder_;
    mutable QCache<int, QPixmap> cache_;
    mutable int reads_ = 0;
};

// The tiles of a PictureListModel, four per row, each a frame captioned with
// the article name around its 200 × 200 picture. A click on the picture, or
// Enter, Return or Space on the current tile, emits pictureChosen. Arrow keys,
// Page Up/Down, Home/End and Tab move between the tiles.
class PictureListView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit PictureListView(QWidget* parent = nullptr);

    // Only a PictureListModel can be shown.
    void setModel(QAbstractItemModel* model) override;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    // Where the tile's picture lies, in viewport coordinates.
    QRect pictureRect(const QModelIndex& index) const;
    // The size of all tiles together, margins included.
    QSize contentSize() const;
    void reset() override;

signals:
    void pictureChosen(const QModelIndex& index);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void paintTile(QPainter& p, int row, const QRect& tile) const;
    // Rows of tiles whose area meets the content rectangle r.
    std::pair<int, int> rowsIn(const QRect& r) const;
    int count() const;

    PictureListModel* pictures_ = nullptr;
    QPoint released_;
};
