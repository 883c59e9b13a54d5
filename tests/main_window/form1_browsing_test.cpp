/*
 * Drives the drive, folder and file lists of a window over a temporary tree holding a titled song,
 * a song two folders down, a file with no header and a dot file, and checks the path the form
 * keeps, the title Label1 shows and the calls the window makes. init writes the files and opens a
 * new window on the folder, and cleanup drops it, so every case starts in the top folder with
 * nothing chosen. Controls are looked up by object name each time they are used.
 */
#include "window_fixture.h"

#include <QLabel>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

// Choosing a file: the path the window keeps and the title it shows.
class Form1Browsing : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder;
    std::unique_ptr<LoadedWindow> window;

    QString Title() const { return window->Control<QLabel>("Label1")->text(); }
    FileListBox* Files() const { return window->Control<FileListBox>("File1"); }
    DirListBox* Folders() const { return window->Control<DirListBox>("Dir1"); }

    // The reader may not know titles yet; the window's part is shown by the
    // cases that do not depend on it.
private slots:
    void init() {
        QVERIFY(folder.isValid());
        QVERIFY(QDir(folder.path()).mkpath("nested/deeper"));
        WriteBytes(folder.filePath("song.mid"), MidiBytes::SongNamed("Top Song"));
        WriteBytes(folder.filePath("nested/deeper/inner.mid"), MidiBytes::SongNamed("Inner"));
        WriteBytes(folder.filePath("headerless.mid"), QByteArray("no header here"));
        WriteBytes(folder.filePath(".hidden.mid"), MidiBytes::SongNamed("Hidden"));
        window = std::make_unique<LoadedWindow>(folder.path());
        QVERIFY(window->loaded);
    }
    void cleanup() { window.reset(); }

    void theListsStartInTheCurrentDirectoryWithNothingChosen() {
        // Both lists report the absolute path as UTF-8 bytes, not as a QString.
        QCOMPARE(Folders()->Path(), QDir(folder.path()).absolutePath().toUtf8());
        QCOMPARE(Files()->Path(), QDir(folder.path()).absolutePath().toUtf8());
        QVERIFY(Files()->FileName().isEmpty());
        QVERIFY(window->form->CurrentFilePath().isEmpty());
        QVERIFY(Title().isEmpty());
    }

    void aClickKeepsTheFullPath_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QTest::newRow("start folder") << ""
                                      << "song.mid";
        QTest::newRow("nested folder") << "nested/deeper"
                                       << "inner.mid";
    }
    void aClickKeepsTheFullPath() {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        const QByteArray directory = QDir(this->folder.filePath(folder)).absolutePath().toUtf8();
        QVERIFY(Folders()->SetPath(directory));
        QCOMPARE(Files()->Path(), directory); // the file list followed the folder
        window->Select(file);
        // The kept path is the folder, a slash and the file name, compared as bytes.
        QCOMPARE(window->form->CurrentFilePath(), directory + "/" + file.toUtf8());
        // Choosing plays nothing; it reads the song ahead for PLAY.
        QCOMPARE(window->TakeCalls(),
                 QStringList{"loader1.Prefetch(" + directory + "/" + file.toUtf8() + ")"});
    }

    void aClickShowsTheTitle() {
        window->Select("song.mid");
        QCOMPARE(Title(), QString("Top Song"));
    }

    void aFileWithoutTitleEmptiesTheLabel_data() {
        QTest::addColumn<QString>("file");
        // headerless.mid holds plain text, while .hidden.mid is a titled song whose dot name alone
        // should leave the label empty.
        QTest::newRow("no header") << "headerless.mid";
        QTest::newRow("dot file") << ".hidden.mid";
    }
    void aFileWithoutTitleEmptiesTheLabel() {
        QFETCH(QString, file);
        window->Select("song.mid");
        QVERIFY(!Title().isEmpty());
        window->Select(file);
        // The path is kept although no title comes from the file.
        QCOMPARE(window->form->CurrentFilePath(), folder.filePath(file).toUtf8());
        QCOMPARE(Title(), QString());
    }

    void aNewFolderClearsTheChoiceButKeepsTheTitle() {
        window->Select("song.mid");
        const QString title = Title();
        const QByteArray chosen = window->form->CurrentFilePath();
        // Going into another folder clears the file list's choice but keeps both the path for PLAY
        // and the title shown.
        QVERIFY(Folders()->SetPath(folder.filePath("nested").toUtf8()));
        QVERIFY(Files()->FileName().isEmpty());
        QCOMPARE(window->form->CurrentFilePath(), chosen);
        QCOMPARE(Title(), title);
    }

    void anotherDriveMovesBothListsAndKeepsTheTitle() {
        window->Select("song.mid");
        const QByteArray chosen = window->form->CurrentFilePath();
        const QString title = Title();
        auto* drives = window->Control<DriveListBox>("Drive1");
        // Emitting Change acts as a drive picked in the list; the folder list moves under that
        // drive and the file list follows it.
        emit drives->Change();
        QVERIFY(Folders()->Path().startsWith(drives->Drive()));
        QCOMPARE(Files()->Path(), Folders()->Path());
        QVERIFY(Files()->FileName().isEmpty());
        QCOMPARE(window->form->CurrentFilePath(), chosen);
        QCOMPARE(Title(), title);
    }

    void aDriveThatGoesTakesTheListsToTheDriveShownInstead() {
        auto* drives = window->Control<DriveListBox>("Drive1");
        const QByteArray stick = QDir(folder.filePath("nested")).absolutePath().toUtf8();
        // ShowDrives takes pairs of a root path and a label; entry 1 is the nested folder,
        // labelled STICK, chosen and then activated as a click would.
        drives->ShowDrives({{"/", ""}, {stick.toStdString(), "STICK"}});
        drives->setCurrentIndex(1);
        emit drives->activated(1);
        QVERIFY(Folders()->Path().startsWith(stick));
        QVERIFY(Files()->Path().startsWith(stick));

        drives->ShowDrives({{"/", ""}}); // the stick was pulled out
        // When the drive shown disappears the list falls back to "/", and the folder list must
        // leave the vanished root without any message box.
        QCOMPARE(drives->Drive(), QByteArray("/"));
        QVERIFY2(!Folders()->Path().startsWith(stick), Folders()->Path().constData());
        QCOMPARE(Files()->Path(), Folders()->Path());
        QVERIFY(window->boxes.shown.empty());
    }

    void aStartFolderWhoseNameIsNotTextIsListedByItsBytes() {
        // The fixture's window goes first, since this case opens its own on another folder.
        window.reset();
        // The byte 0xE9 standing alone is not UTF-8, so this folder's name can only be held as raw
        // bytes.
        const QByteArray odd = QFile::encodeName(folder.path()) + "/caf\xe9";
        const QByteArray song = odd + "/song.mid";
        QCOMPARE(::mkdir(odd.constData(), 0700), 0);
        // An empty file is enough for the file list to show it.
        if (std::FILE* file = std::fopen(song.constData(), "wb")) {
            std::fclose(file);
        }
        {
            LoadedWindow there(odd);
            // here is the fixture's change of folder, which must have reached the odd folder
            // before the lists are judged.
            QVERIFY(there.here.Entered());
            QVERIFY(there.loaded);
            QCOMPARE(there.Control<DirListBox>("Dir1")->Path(), odd);
            auto* files = there.Control<FileListBox>("File1");
            // The path comes back byte for byte, with nothing lost to text conversion.
            QCOMPARE(files->Path(), odd);
            QCOMPARE(files->count(), 1);
            there.Select("song.mid");
            QCOMPARE(there.form->CurrentFilePath(), song);
        }
        // QTemporaryDir cannot remove a name that is not text.
        QCOMPARE(::unlink(song.constData()), 0);
        QCOMPARE(::rmdir(odd.constData()), 0);
    }

    void anUnreadableFolderLeavesTheListsAsTheyWere() {
        const QByteArray before = Files()->Path();
        const int entries = Files()->count();
        // SetPath returns false for a folder that is not there, and the file list keeps both its
        // path and its entries.
        QVERIFY(!Folders()->SetPath(folder.filePath("missing").toUtf8()));
        QCOMPARE(Files()->Path(), before);
        QCOMPARE(Files()->count(), entries);
        QVERIFY(window->boxes.shown.empty());
    }

    void titlesAreNeverMarkup() {
        WriteBytes(folder.filePath("markup.mid"), MidiBytes::SongNamed("<b>bold</b>"));
        // Set again so that the file list holds markup.mid, written after the list was first read.
        QVERIFY(Folders()->SetPath(folder.path().toUtf8()));
        window->Select("markup.mid");
        QCOMPARE(Title(), QString("<b>bold</b>"));
        // The text shown is the title as written, and the label's format is fixed to plain text
        // rather than left to Qt to guess.
        QCOMPARE(window->Control<QLabel>("Label1")->textFormat(), Qt::PlainText);
    }
};

QTEST_MAIN(Form1Browsing)
#include "form1_browsing_test.moc"
