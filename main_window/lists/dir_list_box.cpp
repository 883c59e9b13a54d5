/*
 * Shows a folder list whose top rows are the path's ancestors from the root down, with the
 * folder's subfolders one level deeper below them. Reads go through FolderLoader, whose show
 * callback rebuilds the rows and then emits Change. Each shown path is remembered under its drive,
 * so SetDrive can return to the folder last shown on that drive.
 */
#include "dir_list_box.h"

#include "main_window/lists/file_names.h"
#include "main_window/lists/folder_reader.h"
#include "main_window/lists/mounted_drives.h"
#include "main_window/lists/path_join.h"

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
        // Widened by the same indent as paint, so the reported width still covers a deep entry's
        // whole text.
        return QStyledItemDelegate::sizeHint(option, index) + QSize(Indent(option, index), 0);
    }

private:
    static int Indent(const QStyleOptionViewItem& option, const QModelIndex& index) {
        // Half a line height per level: with a 16-pixel font, depth 3 indents by 3 * 16 / 2 = 24
        // pixels.
        return index.data(DirListBox::DepthRole).toInt() * option.fontMetrics.height() / 2;
    }
};

} // namespace

DirListBox::DirListBox(QWidget* parent) : QListWidget(parent) {
    setAccessibleName(QStringLiteral("フォルダー"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new IndentingDelegate(this));
    connect(this, &QListWidget::itemDoubleClicked, this, &DirListBox::Open);
}

bool DirListBox::SetPath(const QByteArray& directory) {
    // Pending counts as false here, although the move still happens when the read answers.
    return Move(directory) == FolderLoader::Outcome::Shown;
}

FolderLoader::Outcome DirListBox::Move(const QByteArray& directory) {
    const QByteArray path = AbsoluteFolder(directory);
    // Empty when the input was empty, or when a relative path met an unreadable current directory.
    if (path.isEmpty()) {
        return FolderLoader::Outcome::Failed;
    }
    return loader_.Load(
        path.toStdString(),
        [path] { return SortedListing(ReadSubfolderNames(path.toStdString())); },
        [this, path](FolderEntries subfolders) {
            // This runs before Load returns for a quick read, or later from the loader for a slow
            // one; either way Change follows the rebuilt rows.
            ShowFolder(path, subfolders);
            emit Change();
        });
}

bool DirListBox::SetDrive(const QByteArray& mountPoint) {
    const QByteArray drive = AbsoluteFolder(mountPoint);
    if (drive.isEmpty()) {
        return false;
    }
    drives_.insert(drive);
    const auto last = lastFolderOnDrive_.find(drive);
    // Skipped when the remembered folder is the drive's top, since the fallback below moves there
    // anyway.
    if (last != lastFolderOnDrive_.end() && last->second != drive) {
        const auto outcome = Move(last->second);
        // Pending is passed on as false rather than falling back: a second Move would start a new
        // Load, which cancels this read.
        if (outcome != FolderLoader::Outcome::Failed) {
            return outcome == FolderLoader::Outcome::Shown;
        }
        // The folder has gone since; the drive's top is the next best place.
    }
    return Move(drive) == FolderLoader::Outcome::Shown;
}

void DirListBox::ShowFolder(const QByteArray& path, const FolderEntries& subfolders) {
    clear();
    const QIcon opened = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);

    // For path /home/a this makes rows / (depth 0), home (depth 1) and a (depth 2); current ends
    // on the deepest row, the folder itself.
    QByteArray folder = QByteArrayLiteral("/");
    int depth = 0;
    auto* current = new QListWidgetItem(opened, QStringLiteral("/"), this);
    current->setData(FolderRole, folder);
    current->setData(DepthRole, depth);
    for (const auto& step : path.split('/')) {
        if (step.isEmpty()) {
            continue;
        }
        folder = JoinPath(folder, step);
        current = new QListWidgetItem(opened, DisplayFileName(step), this);
        current->setData(FolderRole, folder);
        current->setData(DepthRole, ++depth);
    }
    for (const auto& subfolder : subfolders) {
        auto* item = new QListWidgetItem(closed, subfolder.Shown, this);
        item->setData(FolderRole, JoinPath(path, subfolder.Name));
        item->setData(DepthRole, depth + 1);
    }
    // The folder itself is selected and put at the top, so its ancestors scroll above and its
    // subfolders follow below.
    setCurrentItem(current, QItemSelectionModel::ClearAndSelect);
    scrollToItem(current, QAbstractItemView::PositionAtTop);

    path_ = path;
    // The drive key is what SetDrive will later look up, so both must come from the same mount
    // points.
    lastFolderOnDrive_[DriveHolding(path)] = path;
}

void DirListBox::Open(const QListWidgetItem* item) {
    if (item) {
        SetPath(item->data(FolderRole).toByteArray());
    }
}

QByteArray DirListBox::DriveHolding(const QByteArray& path) const {
    // Mount points given to SetDrive are added to the mount table, so a drive the table does not
    // list can still own a path.
    std::vector<std::string> mountPoints;
    for (const auto& drive : ReadMountedDrives()) {
        mountPoints.push_back(drive.MountPoint);
    }
    for (const auto& drive : drives_) {
        mountPoints.push_back(drive.toStdString());
    }
    return QByteArray::fromStdString(::DriveHolding(mountPoints, path.toStdString()));
}

void DirListBox::keyPressEvent(QKeyEvent* event) {
    // Enter opens the current entry as a double-click does; other keys keep the list's own
    // handling.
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
