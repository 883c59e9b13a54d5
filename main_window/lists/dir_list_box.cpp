#include "dir_list_box.h"

#include "main_window/lists/file_names.h"
#include "main_window/lists/folder_reader.h"
#include "main_window/lists/mounted_drives.h"

#include <QKeyEvent>
#include <QPalette>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {

// Indents each folder by its depth, so the path reads as a tree from the root down.
class IndentingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented = option;
        indented.rect.setLeft(option.rect.left() + Indent(option, index));
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(Indent(option, index), 0);
    }

private:
    static int Indent(const QStyleOptionViewItem& option, const QModelIndex& index) {
        return index.data(DirListBox::DepthRole).toInt() * option.fontMetrics.height() / 2;
    }
};

QString Join(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

} // namespace

DirListBox::DirListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new IndentingDelegate(this));
    connect(this, &QListWidget::itemDoubleClicked, this, &DirListBox::Open);
}

bool DirListBox::SetPath(const QString& directory) {
    return Move(directory) == FolderLoader::Outcome::Shown;
}

FolderLoader::Outcome DirListBox::Move(const QString& directory) {
    const QString path = AbsoluteFolder(directory);
    if (path.isEmpty()) {
        return FolderLoader::Outcome::Failed;
    }
    const QByteArray bytes = EncodeFileName(path);
    return loader_.Load([bytes] { return SortedListing(ReadSubfolderNames(bytes.toStdString())); },
                        [this, path](QStringList subfolders) {
                            ShowFolder(path, subfolders);
                            emit Change();
                        });
}

bool DirListBox::SetDrive(const QString& mountPoint) {
    const QString drive = AbsoluteFolder(mountPoint);
    if (drive.isEmpty()) {
        return false;
    }
    drives_.insert(drive);
    const auto last = lastFolderOnDrive_.find(drive);
    if (last != lastFolderOnDrive_.end() && last->second != drive) {
        const auto outcome = Move(last->second);
        if (outcome != FolderLoader::Outcome::Failed) {
            return outcome == FolderLoader::Outcome::Shown;
        }
        // The folder has gone since; the drive's top is the next best place.
    }
    return Move(drive) == FolderLoader::Outcome::Shown;
}

void DirListBox::ShowFolder(const QString& path, const QStringList& subfolders) {
    clear();
    const QIcon opened = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);

    QString folder = QStringLiteral("/");
    int depth = 0;
    auto* current = new QListWidgetItem(opened, folder, this);
    current->setData(FolderRole, folder);
    current->setData(DepthRole, depth);
    for (const auto& step : path.split(u'/', Qt::SkipEmptyParts)) {
        folder = Join(folder, step);
        current = new QListWidgetItem(opened, DisplayFileName(step), this);
        current->setData(FolderRole, folder);
        current->setData(DepthRole, ++depth);
    }
    for (const auto& name : subfolders) {
        auto* item = new QListWidgetItem(closed, DisplayFileName(name), this);
        item->setData(FolderRole, Join(path, name));
        item->setData(DepthRole, depth + 1);
    }
    setCurrentItem(current, QItemSelectionModel::ClearAndSelect);
    scrollToItem(current, QAbstractItemView::PositionAtTop);

    path_ = path;
    lastFolderOnDrive_[DriveHolding(path)] = path;
}

void DirListBox::Open(const QListWidgetItem* item) {
    if (item) {
        SetPath(item->data(FolderRole).toString());
    }
}

QString DirListBox::DriveHolding(const QString& path) const {
    std::vector<std::string> mountPoints;
    for (const auto& drive : ReadMountedDrives()) {
        mountPoints.push_back(drive.MountPoint);
    }
    for (const auto& drive : drives_) {
        mountPoints.push_back(EncodeFileName(drive).toStdString());
    }
    return DecodeFileName(::DriveHolding(mountPoints, EncodeFileName(path).toStdString()));
}

void DirListBox::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        Open(currentItem());
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void DirListBox::SetForeColor(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::Text, colour);
    setPalette(p);
}
