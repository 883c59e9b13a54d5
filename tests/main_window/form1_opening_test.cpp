/*
 * Builds a temporary folder holding songs and other, opens a LoadedWindow on one of them, then
 * gives it a path by StartingPointOf and OpenFile or by a synthetic drag and drop. Each test then
 * checks the folder list, the file list, the title label, the playing state, the message boxes and
 * the ordered calls recorded by the fake music system. init makes fresh folders for every test,
 * and cleanup releases the window before removing the folder it lists. Calls are drained with
 * TakeCalls before the action under test, so only that action's calls are compared.
 */
#include "main_window/opening/starting_point.h"
#include "window_fixture.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

namespace {

using Shown = RecordingMessageBoxes::Shown;
// The text a box must carry when the music system will not load a file; it is compared whole with
// what RecordingMessageBoxes recorded.
const char* const SegmentCannotBeMade = "みゅーじっく・せぐめんとが作成できない！";

// Collects every row's text in row order, so that a listing taken before an action can be compared
// whole with one taken after; an empty list gives an empty QStringList.
QStringList Entries(const QListWidget* list) {
    QStringList shown;
    for (int row = 0; row < list->count(); ++row) {
        shown << list->item(row)->text();
    }
    return shown;
}

} // namespace

// A file or folder handed to the window, on the command line or by a drop, against the
// recording music system: it is chosen as a click would choose it and played as PLAY plays.
class Form1Opening : public QObject {
    Q_OBJECT

private:
    // Held through a pointer so that init can make a fresh temporary folder for each test and
    // cleanup can remove it once the window is gone.
    std::unique_ptr<QTemporaryDir> root;
    // Absolute paths of the two subfolders: songs holds song.mid and karaoke.kar, and other holds
    // other.mid.
    QString songs;
    QString other;
    // Made inside each test, because the starting folder differs from test to test.
    std::unique_ptr<LoadedWindow> window;

    QString Title() const { return window->Control<QLabel>("Label1")->text(); }
    FileListBox* File1() const { return window->Control<FileListBox>("File1"); }
    // Path() gives bytes, so each expected folder is compared through toUtf8.
    QByteArray ListedFolder() const { return window->Control<DirListBox>("Dir1")->Path(); }

    // Sends a drag of the data over the window, and drops it there when it is taken.
    bool Drop(const QMimeData& data) const {
        // The enter and the drop use the same point, so the drop lands where the enter was
        // accepted.
        const QPointF at(200, 100);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(window->form.get(), &enter);
        // An enter the window ignores refuses the drag, and no drop is sent, as with a real drag.
        if (!enter.isAccepted()) {
            return false;
        }
        // A file manager may propose a move; the window takes a copy, so nothing is deleted.
        if (enter.dropAction() != Qt::CopyAction) {
            return false;
        }
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->form.get(), &drop);
        // Runs any work the window queued on the drop before returning, so that callers can check
        // its effects at once or with QTRY.
        QCoreApplication::processEvents();
        return drop.isAccepted();
    }
    // Returns an owning raw pointer; each caller wraps it in a unique_ptr.
    static QMimeData* Urls(const QList<QUrl>& urls) {
        auto* data = new QMimeData;
        data->setUrls(urls);
        return data;
    }

private slots:
    void init() {
        root = std::make_unique<QTemporaryDir>();
        QVERIFY(root->isValid());
        songs = root->filePath("songs");
        other = root->filePath("other");
        // Both mkdir calls must succeed; && skips the second if the first fails, and the test
        // stops there.
        QVERIFY(QDir(root->path()).mkdir("songs") && QDir(root->path()).mkdir("other"));
        // Each song carries its own title (Song, Karaoke or Other), so the label shows which file
        // was read.
        WriteBytes(songs + "/song.mid", MidiBytes::SongNamed("Song"));
        WriteBytes(songs + "/karaoke.kar", MidiBytes::SongNamed("Karaoke"));
        WriteBytes(other + "/other.mid", MidiBytes::SongNamed("Other"));
    }
    void cleanup() {
        // The window goes first, while the folder it lists still exists.
        window.reset();
        root.reset();
    }

    // kestrova PATH: the window starts in the file's folder, then chooses and plays the file as
    // a click on it and PLAY would, listed there or not.
    void aFileOnTheCommandLineIsChosenAndPlayed_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("plays");
        // listed says whether the file is selected as a row of File1, and plays whether PLAY
        // should succeed.
        QTest::newRow("a listed song") << "song.mid"
                                       << "Song" << true << true;
        // karaoke.kar exists in songs but is not one of File1's rows, so it is chosen without any
        // row selected.
        QTest::newRow("a song the list leaves out") << "karaoke.kar"
                                                    << "Karaoke" << false << true;
        // gone.mid is never written, so its title stays empty and its load is refused.
        QTest::newRow("a song that is not there") << "gone.mid"
                                                  << "" << false << false;
    }
    void aFileOnTheCommandLineIsChosenAndPlayed() {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(bool, listed);
        QFETCH(bool, plays);
        const QString path = songs + "/" + name;
        // StartingPointOf splits the argument into a folder to open and a file to choose:
        // songs/song.mid gives folder songs and file songs/song.mid.
        const StartingPoint start = StartingPointOf(path.toStdString());
        QCOMPARE(QString::fromStdString(start.folder), songs);
        QCOMPARE(QString::fromStdString(start.file), path);

        // The window is built on the folder alone; the file comes after loading, through OpenFile.
        window = std::make_unique<LoadedWindow>(QByteArray::fromStdString(start.folder));
        QVERIFY(window->loaded);
        if (!plays) {
            // Refuse is set before OpenFile, so the fake's LoadSegment fails for this path.
            window->fake.Refuse(path.toStdString());
        }
        QCOMPARE(ListedFolder(), songs.toUtf8());
        // The rows are read before OpenFile, to prove that choosing a file leaves them unchanged.
        const QStringList listing = Entries(File1());
        window->form->OpenFile(QByteArray::fromStdString(start.file));

        QCOMPARE(window->form->CurrentFilePath(), path.toUtf8());
        // QTRY, because the title may arrive after OpenFile returns.
        QTRY_COMPARE(Title(), title);
        QCOMPARE(Entries(File1()), listing);
        // A listed file is the single selected row; an unlisted one has no row selected, yet
        // FileName still reports it.
        QCOMPARE(File1()->selectedItems().size(), listed ? 1 : 0);
        QCOMPARE(File1()->FileName(), name.toUtf8());
        const QStringList calls = window->TakeCalls();
        // Choosing reads ahead first in every row, even for a file that is not there.
        QCOMPARE(calls.first(), "loader1.Prefetch(" + path + ")");
        QCOMPARE(window->form->IsPlaying(), plays);
        if (plays) {
            // The 1 is the segment's number, as in segment1, for the first PLAY.
            QCOMPARE(calls.mid(1), PlayCalls(path, 1));
            QVERIFY(window->boxes.shown.empty());
        } else {
            // A refused load ends the calls after LoadSegment and shows exactly one box.
            QCOMPARE(calls.mid(1), QStringList{"loader1.LoadSegment(" + path + ")"});
            QCOMPARE(window->boxes.shown.size(), std::size_t{1});
            QCOMPARE(window->boxes.shown.front().text, std::string(SegmentCannotBeMade));
        }
    }

    // Another folder's file while a song plays: STOP, the lists to its folder, the new one.
    void aFileWhileASongPlaysStopsItFirst() {
        window = std::make_unique<LoadedWindow>(songs);
        // A song from songs plays first; the calls drained below leave only OpenFile's.
        window->Select("song.mid");
        window->Click("Command1");
        QVERIFY(window->form->IsPlaying());
        window->TakeCalls();

        const QString path = other + "/other.mid";
        window->form->OpenFile(path.toUtf8());
        // STOP; the choice reads the song ahead; PLAY releases the old song and plays the new.
        const QStringList expected =
            QStringList{"performance1.StopSegment(segment1, state1, 0, 0)"} +
            QStringList{"loader1.Prefetch(" + path + ")"} +
            QStringList{"performance1.StopSegment(segment1, state1, 0, 0)",
                        "segment1.Unload(performance1)", "~segment1", "~state1"} +
            PlayCalls(path, 2);
        QCOMPARE(window->TakeCalls(), expected);
        // The lists follow the new file to its own folder.
        QCOMPARE(ListedFolder(), other.toUtf8());
        QCOMPARE(File1()->FilePath(), path.toUtf8());
        QTRY_COMPARE(Title(), QString("Other"));
        QVERIFY(window->form->IsPlaying());
    }

    // A file waits while a message box is open, and the last of those that came is played.
    void aFileWaitsForAnOpenBox() {
        window = std::make_unique<LoadedWindow>(songs);
        // An application-modal box is open while both files arrive.
        QMessageBox box(QMessageBox::Critical, "エラー", "?");
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        QVERIFY(QApplication::activeModalWidget());
        window->form->OpenFile((songs + "/song.mid").toUtf8());
        window->form->OpenFile((other + "/other.mid").toUtf8());
        // Half a second for any queued opening to run; none may, so no call is recorded.
        QTest::qWait(500);
        QVERIFY(window->TakeCalls().isEmpty());
        QVERIFY(!window->form->IsPlaying());

        // Once the box closes, only the later of the two files, other.mid, plays.
        box.close();
        QTRY_VERIFY(window->form->IsPlaying());
        QCOMPARE(window->form->CurrentFilePath(), (other + "/other.mid").toUtf8());
        const QStringList calls = window->TakeCalls();
        // song.mid must appear in no call, not even a read-ahead; on failure the calls are
        // printed.
        QVERIFY2(!calls.join('\n').contains("song.mid"), qPrintable(calls.join('\n')));
    }

    void aDroppedFileIsPlayed() {
        window = std::make_unique<LoadedWindow>(songs);
        const std::unique_ptr<QMimeData> data(Urls({QUrl::fromLocalFile(other + "/other.mid")}));
        // Drop returns true only when both the enter and the drop were accepted.
        QVERIFY(Drop(*data));
        QTRY_VERIFY(window->form->IsPlaying());
        QCOMPARE(window->form->CurrentFilePath(), (other + "/other.mid").toUtf8());
        QCOMPARE(ListedFolder(), other.toUtf8());
        QTRY_COMPARE(Title(), QString("Other"));
    }

    // A dropped folder only moves both lists there: nothing is chosen, played or called.
    void aDroppedFolderMovesTheLists() {
        window = std::make_unique<LoadedWindow>(songs);
        const std::unique_ptr<QMimeData> data(Urls({QUrl::fromLocalFile(other)}));
        QVERIFY(Drop(*data));
        QTRY_COMPARE(ListedFolder(), other.toUtf8());
        QCOMPARE(File1()->Path(), other.toUtf8());
        QCOMPARE(Entries(File1()), QStringList{"other.mid"});
        QVERIFY(!window->form->IsPlaying());
        QVERIFY(window->TakeCalls().isEmpty());
    }

    // Refused as the drag comes in, so that the pointer shows it, and nothing is done.
    void whatCannotBeOpenedIsRefused_data() {
        // urls and text make up the dragged data, and playing says whether a song plays before the
        // drag.
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("playing");
        // Not a local file, so it is refused.
        QTest::newRow("a remote URL")
            << QList<QUrl>{QUrl("https://example.org/song.mid")} << QString() << false;
        QTest::newRow("a file that is not there")
            << QList<QUrl>{QUrl::fromLocalFile("/nowhere/song.mid")} << QString() << false;
        // More than one URL is refused, even when both files exist.
        QTest::newRow("two files") << QList<QUrl>{QUrl::fromLocalFile("/songs/song.mid"),
                                                  QUrl::fromLocalFile("/other/other.mid")}
                                   << QString() << false;
        // Text alone, with no URL, is refused.
        QTest::newRow("text") << QList<QUrl>{} << QString("song.mid") << false;
        // A folder that would move the lists during play is refused, and the song keeps playing.
        QTest::newRow("a folder while a song plays")
            << QList<QUrl>{QUrl::fromLocalFile("/other")} << QString() << true;
    }
    void whatCannotBeOpenedIsRefused() {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, text);
        QFETCH(bool, playing);
        window = std::make_unique<LoadedWindow>(songs);
        if (playing) {
            window->Select("song.mid");
            window->Click("Command1");
        }
        // Drains PLAY's calls, so that any call made by the drag would show.
        window->TakeCalls();
        // Paths of the test's own folder stand in for the rows' "/songs" and "/other".
        for (QUrl& url : urls) {
            // /nowhere is left as it is, so that it cannot exist; every other local path moves
            // under the root, so /songs/song.mid becomes root/songs/song.mid.
            if (url.isLocalFile() && !url.path().startsWith("/nowhere")) {
                url = QUrl::fromLocalFile(root->path() + url.path());
            }
        }
        QMimeData data;
        // Empty urls or text are not set, so the data carries only what the row names.
        if (!urls.isEmpty()) {
            data.setUrls(urls);
        }
        if (!text.isEmpty()) {
            data.setText(text);
        }
        // Drop must fail, at the enter or at the drop.
        QVERIFY(!Drop(data));
        QCoreApplication::processEvents();
        QVERIFY(window->TakeCalls().isEmpty());
        // The lists stay on songs, and the playing state is unchanged.
        QCOMPARE(ListedFolder(), songs.toUtf8());
        QCOMPARE(window->form->IsPlaying(), playing);
    }
};

QTEST_MAIN(Form1Opening)
#include "form1_opening_test.moc"
