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
            emit Click();
        }
    });
}

bool FileListBox::SetPath(const QByteArray& directory) {
    const QByteArray path = AbsoluteFolder(directory);
    if (path.isEmpty()) {
        return false;
    }
    const auto outcome =
        loader_.Load([path] { return SortedListing(ReadMidiFileNames(path.toStdString())); },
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
    }
    scrollToTop();
    path_ = path;
}

QByteArray FileListBox::FileName() const {
    const auto selected = selectedItems();
    if (selected.isEmpty()) {
        return {};
    }
    const QVariant name = selected.first()->data(NameRole);
    return name.isValid() ? name.toByteArray() : selected.first()->text().toUtf8();
}

QByteArray FileListBox::FilePath() const {
    const QByteArray name = FileName();
    return name.isEmpty() ? QByteArray() : JoinPath(path_, name);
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
