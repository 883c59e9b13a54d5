#include "file_list_box.h"

#include "main_window/lists/file_names.h"
#include "main_window/lists/folder_reader.h"
#include "main_window/lists/path_join.h"

#include <QKeyEvent>

namespace {

// Holds the bytes of a name shown with a replacement character, which may stand for bytes that
// are not text; other entries' text is their name in UTF-8.
constexpr int NameRole = Qt::UserRole;

} // namespace

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
    setAccessibleName(QStringLiteral("ファイル"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Every row is one line of text: laying out thousands of them stays cheap.
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!selectedItems().isEmpty()) {
            unlisted_.clear();
            emit Click();
        }
    });
}

bool FileListBox::SetPath(const QByteArray& directory) {
    const QByteArray path = AbsoluteFolder(directory);
    if (path.isEmpty()) {
        return false;
    }
    const auto outcome = loader_.Load(
        path.toStdString(), [path] { return SortedListing(ReadMidiFileNames(path.toStdString())); },
        [this, path](FolderEntries entries) { ShowFiles(path, entries); });
    return outcome == FolderLoader::Outcome::Shown;
}

void FileListBox::ShowFiles(const QByteArray& path, const FolderEntries& entries) {
    {
        // A refill is not the user's choice of a file.
        const QSignalBlocker quiet(this);
        clear();
        QStringList shown;
        shown.reserve(static_cast<qsizetype>(entries.size()));
        for (const auto& entry : entries) {
            shown.append(entry.Shown);
        }
        addItems(shown);
        for (std::size_t row = 0; row < entries.size(); ++row) {
            if (entries[row].Shown.contains(QChar::ReplacementCharacter)) {
                item(static_cast<int>(row))->setData(NameRole, entries[row].Name);
            }
        }
        setCurrentRow(-1);
        path_ = path;
        // A file chosen in this folder before its listing came stays chosen, by its entry when
        // it has one; one elsewhere is left behind as a selection is.
        if (!unlisted_.isEmpty()) {
            const int row = RowOf(unlisted_);
            if (row >= 0) {
                setCurrentRow(row);
                unlisted_.clear();
            } else if (FolderOf(unlisted_) != path) {
                unlisted_.clear();
            }
        }
    }
    scrollToTop();
}

QByteArray FileListBox::NameAt(int row) const {
    const QListWidgetItem* entry = item(row);
    const QVariant name = entry->data(NameRole);
    return name.isValid() ? name.toByteArray() : entry->text().toUtf8();
}

int FileListBox::RowOf(const QByteArray& filePath) const {
    if (FolderOf(filePath) != path_) {
        return -1;
    }
    const QByteArray name = filePath.mid(filePath.lastIndexOf('/') + 1);
    for (int row = 0; row < count(); ++row) {
        if (NameAt(row) == name) {
            return row;
        }
    }
    return -1;
}

void FileListBox::Choose(const QByteArray& filePath) {
    const int row = RowOf(filePath);
    if (row >= 0 && !item(row)->isSelected()) {
        setCurrentRow(row);
        return;
    }
    if (row < 0) {
        const QSignalBlocker quiet(this);
        clearSelection();
        setCurrentRow(-1);
        unlisted_ = filePath;
    }
    // Chosen again: a click on the selected entry is still a click.
    emit Click();
}

QByteArray FileListBox::FileName() const {
    const auto selected = selectedItems();
    if (selected.isEmpty()) {
        return unlisted_.mid(unlisted_.lastIndexOf('/') + 1);
    }
    return NameAt(row(selected.first()));
}

QByteArray FileListBox::FilePath() const {
    if (selectedItems().isEmpty()) {
        return unlisted_;
    }
    return JoinPath(path_, FileName());
}

void FileListBox::keyPressEvent(QKeyEvent* event) {
    // The list may hold a current row that is not selected (the view puts one there when it
    // takes the focus); the first arrow key should choose that row, not step past it.
    const bool arrow = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
    QListWidgetItem* current = currentItem();
    if (arrow && event->modifiers() == Qt::NoModifier && current && !current->isSelected()) {
        setCurrentItem(current, QItemSelectionModel::ClearAndSelect);
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}
