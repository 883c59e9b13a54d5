/*
 * Checks FileListBox, the list of .mid files in one folder, against real files made in a fresh
 * temporary folder for each test. A successful SetPath replaces the rows with nothing selected; a
 * failed one leaves path, rows and selection untouched. Selecting by click, key or Choose emits
 * Click and sets FileName and FilePath as raw bytes, and Choose can hold a file that has no row.
 * With zero patience SetPath may return before the read ends; the listing arrives later, and a
 * newer SetPath must win over an older read still running.
 */
#include "main_window/lists/file_list_box.h"
#include "main_window/lists/list_contents.h"
#include "main_window/lists/temp_tree.h"

#include <QSignalSpy>
#include <QTest>
#include <unistd.h>

class FileListBoxTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // init runs before each test, so each gets an empty folder of its own.
        dir_ = std::make_unique<temp_tree::Folder>();
        QVERIFY(dir_->isValid());
    }

    void showsTheMidiFilesAsAPersonExpects_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("expected");
        // Only names ending in .mid, in any case, are listed; .midi, a bare mid and .mid.bak are
        // not.
        QTest::newRow("pattern in any case")
            << QStringList{"a.mid", "B.MID", "c.Mid", "d.midi", "e.txt", "mid", "f.mid.bak"}
            << QStringList{"a.mid", "B.MID", "c.Mid"};
        // Dot files are not hidden when they match, even .mid, whose name is all extension; .other
        // is left out for not matching.
        QTest::newRow("dot files") << QStringList{".hidden.mid", ".mid", "x.mid", ".other"}
                                   << QStringList{".hidden.mid", ".mid", "x.mid"};
        // Order ignores case and reads digit runs as numbers: A, b, then track1, Track2, track10.
        QTest::newRow("case and numbers")
            << QStringList{"track10.mid", "Track2.mid", "track1.mid", "b.mid", "A.mid"}
            << QStringList{"A.mid", "b.mid", "track1.mid", "Track2.mid", "track10.mid"};
        // Of the matching names only real.mid and link.mid, which leads to real.mid, are listed;
        // folder.mid, pipe.mid, dangling.mid and dirlink.mid are not plain files and are left out.
        QTest::newRow("only regular files") << QStringList{"folder.mid/",
                                                           "pipe.mid|",
                                                           "real.mid",
                                                           "link.mid->real.mid",
                                                           "dangling.mid->gone.mid",
                                                           "dir/",
                                                           "dirlink.mid->dir"}
                                            << QStringList{"link.mid", "real.mid"};
        // Spaces and Japanese text sort by the same rules, so その2 comes before その10.
        QTest::newRow("Japanese names and spaces")
            << QStringList{"曲 その2.mid", "曲 その10.mid", "my song.mid"}
            << QStringList{"my song.mid", "曲 その2.mid", "曲 その10.mid"};
        // Files that cannot be read are still listed by name.
        QTest::newRow("files nobody may read")
            << QStringList{"locked.mid!", "open.mid"} << QStringList{"locked.mid", "open.mid"};
        // A folder with no match still opens, giving an empty list.
        QTest::newRow("no matching files") << QStringList{"a.txt"} << QStringList{};
    }

    void showsTheMidiFilesAsAPersonExpects() {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, expected);
        for (const auto& entry : entries) {
            temp_tree::Make(dir_->path().toStdString(), entry.toStdString());
        }
        FileListBox list;
        list.SetPatience(AmplePatience);
        // After a successful fill nothing is selected and both FileName and FilePath are empty.
        QVERIFY(list.SetPath(dir_->path()));
        QCOMPARE(Shown(list), expected);
        QCOMPARE(list.Path(), dir_->path());
        QVERIFY(list.selectedItems().isEmpty());
        QCOMPARE(list.FileName(), QByteArray());
        QCOMPARE(list.FilePath(), QByteArray());
    }

    void everyRefillLeavesNothingSelected_data() {
        QTest::addColumn<bool>("sameFolder");
        QTest::newRow("another folder") << false;
        QTest::newRow("the same folder again") << true;
    }

    void everyRefillLeavesNothingSelected() {
        QFETCH(bool, sameFolder);
        const std::string root = dir_->path().toStdString();
        temp_tree::Make(root, "one.mid");
        temp_tree::Make(root, "two.mid");
        temp_tree::Make(root, "other/");
        temp_tree::Make(root, "other/three.mid");
        FileListBox list;
        list.SetPatience(AmplePatience);
        QVERIFY(list.SetPath(dir_->path()));
        // Row 1 is two.mid because rows are sorted; selecting it sets FileName.
        list.setCurrentRow(1);
        QCOMPARE(list.FileName(), QByteArray("two.mid"));

        QSignalSpy clicks(&list, &FileListBox::Click);
        // Reading a folder again, even the same one, clears the current row and selection without
        // a Click.
        QVERIFY(list.SetPath(sameFolder ? dir_->path() : dir_->path() + "/other"));
        QCOMPARE(list.FileName(), QByteArray());
        QVERIFY(list.selectedItems().isEmpty());
        QCOMPARE(list.currentRow(), -1);
        QCOMPARE(clicks.count(), 0);
    }

    void aFolderThatCannotBeReadLeavesTheListAsItWas_data() {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<bool>("denyReading");
        // Each row names something SetPath must refuse: a missing name, a file, a folder with mode
        // 0, or an empty path, which is passed as is rather than joined to the folder.
        QTest::newRow("vanished") << QByteArray("gone") << false;
        QTest::newRow("a file, not a folder") << QByteArray("song.mid") << false;
        QTest::newRow("no permission") << QByteArray("locked") << true;
        QTest::newRow("empty path") << QByteArray() << false;
    }

    void aFolderThatCannotBeReadLeavesTheListAsItWas() {
        QFETCH(QByteArray, folder);
        QFETCH(bool, denyReading);
        const std::string root = dir_->path().toStdString();
        temp_tree::Make(root, "song.mid");
        temp_tree::Make(root, "locked/");
        temp_tree::Make(root, "locked/inside.mid");
        if (denyReading) {
            if (geteuid() == 0) {
                QSKIP("permissions do not stop root from reading");
            }
            QVERIFY(chmod((root + "/locked").c_str(), 0) == 0);
        }
        FileListBox list;
        list.SetPatience(AmplePatience);
        QVERIFY(list.SetPath(dir_->path()));
        // A row is selected before the spy exists, so the refused SetPath can be shown to keep it
        // and to emit no Click.
        list.setCurrentRow(0);

        QSignalSpy clicks(&list, &FileListBox::Click);
        QVERIFY(!list.SetPath(folder.isEmpty() ? folder : dir_->path() + '/' + folder));
        QCOMPARE(list.Path(), dir_->path());
        QCOMPARE(Shown(list), QStringList{"song.mid"});
        QCOMPARE(list.FileName(), QByteArray("song.mid"));
        QCOMPARE(clicks.count(), 0);
        // The mode is put back so the tree, which holds locked/inside.mid, can be walked and
        // removed.
        chmod((root + "/locked").c_str(), 0755);
    }

    void aClickOrAKeyboardMoveSelectsAndTellsOfIt() {
        const std::string root = dir_->path().toStdString();
        for (const char* name : {"a.mid", "b.mid", "c.mid"}) {
            temp_tree::Make(root, name);
        }
        FileListBox list;
        list.SetPatience(AmplePatience);
        list.resize(200, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QVERIFY(list.SetPath(dir_->path()));
        QSignalSpy clicks(&list, &FileListBox::Click);
        QByteArrayList namesAtClick;
        // namesAtClick records FileName at each Click, showing the name is set before the signal.
        connect(&list, &FileListBox::Click, &list, [&] { namesAtClick.append(list.FileName()); });

        // A click on row 1 gives b.mid, Down gives c.mid, and two Ups give b.mid then a.mid: four
        // Clicks in all.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualItemRect(list.item(1)).center());
        QCOMPARE(clicks.count(), 1);
        QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(clicks.count(), 2);
        QTest::keyClick(&list, Qt::Key_Up);
        QTest::keyClick(&list, Qt::Key_Up);
        QCOMPARE(namesAtClick, (QByteArrayList{"b.mid", "c.mid", "b.mid", "a.mid"}));
    }

    void theFirstArrowKeyChoosesTheFirstFile() {
        const std::string root = dir_->path().toStdString();
        temp_tree::Make(root, "a.mid");
        temp_tree::Make(root, "b.mid");
        FileListBox list;
        list.SetPatience(AmplePatience);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QVERIFY(list.SetPath(dir_->path()));
        // With no current row, the first Down selects row 0, a.mid, rather than stepping past it.
        list.setFocus();
        QSignalSpy clicks(&list, &FileListBox::Click);
        QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(list.FileName(), QByteArray("a.mid"));
    }

    void theChosenNameOpensTheVeryFile_data() {
        QTest::addColumn<QByteArray>("name");
        // Each name is raw bytes that must reach the disk and come back unchanged: invalid UTF-8,
        // bytes of another encoding, a space, and shell characters.
        QTest::newRow("not UTF-8") << QByteArray("bad\xff\xfe name.mid");
        QTest::newRow("Shift JIS bytes") << QByteArray("\x8b\xc8\x82\xcc.mid");
        QTest::newRow("Japanese with spaces") << QByteArray("\xe6\x9b\xb2 \xe3\x81\xae.mid");
        QTest::newRow("quotes and a semicolon") << QByteArray("a'b\"; rm x.mid");
        QTest::newRow("leading dash") << QByteArray("-rf.mid");
    }

    void theChosenNameOpensTheVeryFile() {
        QFETCH(QByteArray, name);
        // The folder name also holds a byte that is not valid UTF-8 and a space, so FilePath must
        // join raw bytes on both sides.
        const std::string folder = dir_->path().toStdString() + "/sub\xff dir";
        temp_tree::MakeFolder(folder);
        temp_tree::WriteFile(folder + "/" + name.toStdString(), "the right file");
        // other.mid gives a second row whose content differs, so opening the wrong file would
        // show.
        temp_tree::WriteFile(folder + "/other.mid", "another file");
        FileListBox list;
        list.SetPatience(AmplePatience);
        QVERIFY(list.SetPath(QByteArray::fromStdString(folder)));
        QCOMPARE(list.count(), 2);
        // Whichever row is not other.mid holds the tested name, however its bytes were sorted.
        const int row = list.item(0)->text() == "other.mid" ? 1 : 0;
        list.setCurrentRow(row);
        // The shown text must not carry U+DCFF; the exact bytes come only through FileName.
        QVERIFY(!list.item(row)->text().contains(QChar(0xDCFF)));

        QCOMPARE(list.FileName(), name);
        // Reading FilePath's file back gives the marker text, proving it names that very file.
        QCOMPARE(temp_tree::ReadFile(list.FilePath().toStdString()), std::string("the right file"));
    }

    void aSlowFolderIsShownWhenItHasBeenRead() {
        const std::string root = dir_->path().toStdString();
        temp_tree::Make(root, "first/");
        temp_tree::Make(root, "first/1.mid");
        temp_tree::Make(root, "second/");
        temp_tree::Make(root, "second/2.mid");
        FileListBox list;
        list.SetPatience(AmplePatience);
        // The first folder is read with long patience so its listing is what stays while second is
        // read.
        QVERIFY(list.SetPath(dir_->path() + "/first"));

        list.SetPatience(std::chrono::milliseconds(0));
        // With zero patience SetPath may return false before the read ends; old rows and path stay
        // until the listing arrives, and if the read finished at once the checks inside are
        // skipped.
        if (!list.SetPath(dir_->path() + "/second")) {
            // Still reading: the list waits as it was until the answer comes.
            QCOMPARE(Shown(list), QStringList{"1.mid"});
            QCOMPARE(list.Path(), dir_->path() + "/first");
        }
        // QTRY_COMPARE runs the event loop until the late listing lands; IsReading is false after
        // it.
        QTRY_COMPARE(Shown(list), QStringList{"2.mid"});
        QCOMPARE(list.Path(), dir_->path() + "/second");
        QVERIFY(!list.IsReading());
    }

    void aNewerFolderWinsOverOneStillBeingRead() {
        const std::string root = dir_->path().toStdString();
        temp_tree::Make(root, "late/");
        // Three thousand files make the late folder slow enough that its read can still be running
        // when now is asked for.
        for (int i = 0; i < 3000; ++i) {
            temp_tree::Make(root + "/late", "n" + std::to_string(i) + ".mid");
        }
        temp_tree::Make(root, "now/");
        temp_tree::Make(root, "now/now.mid");
        FileListBox list;
        list.SetPatience(AmplePatience);
        list.SetPatience(std::chrono::milliseconds(0));
        // The late read starts with zero patience, and its result is not checked.
        list.SetPath(dir_->path() + "/late");
        list.SetPatience(AmplePatience);
        // now is read with long patience while late may still be reading; after a 100 ms wait the
        // list must still show now, so the older read's answer is dropped.
        QVERIFY(list.SetPath(dir_->path() + "/now"));
        QTest::qWait(100);
        QCOMPARE(Shown(list), QStringList{"now.mid"});
        QCOMPARE(list.Path(), dir_->path() + "/now");
    }

    // A file handed to the window is chosen as a click would choose it, with one Click(), by its
    // entry when it has one, and without one when the list does not show it; the listing stays.
    void aChosenFileIsSelectedOrHeldWithoutAnEntry() {
        const std::string root = dir_->path().toStdString();
        temp_tree::Make(root, "song.mid");
        temp_tree::Make(root, "karaoke.kar");
        temp_tree::Make(root, "other/");
        FileListBox list;
        list.SetPatience(AmplePatience);
        QVERIFY(list.SetPath(dir_->path()));
        QSignalSpy clicks(&list, &FileListBox::Click);

        // Choosing a listed .mid selects its row, 0, and emits Click, even when it is already
        // chosen.
        list.Choose(dir_->path() + "/song.mid");
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(list.currentRow(), 0);
        QCOMPARE(list.FilePath(), dir_->path() + "/song.mid");
        list.Choose(dir_->path() + "/song.mid");
        QCOMPARE(clicks.count(), 2); // chosen again is clicked again

        // karaoke.kar has no row, not being .mid: Choose still emits Click and sets FileName and
        // FilePath, but clears the selection and leaves the rows as they were.
        list.Choose(dir_->path() + "/karaoke.kar");
        QCOMPARE(clicks.count(), 3);
        QVERIFY(list.selectedItems().isEmpty());
        QCOMPARE(Shown(list), QStringList{"song.mid"});
        QCOMPARE(list.FileName(), QByteArray("karaoke.kar"));
        QCOMPARE(list.FilePath(), dir_->path() + "/karaoke.kar");

        // The same folder read again keeps it; a person's click or another folder does not.
        QVERIFY(list.SetPath(dir_->path()));
        QCOMPARE(list.FilePath(), dir_->path() + "/karaoke.kar");
        list.setCurrentRow(0);
        QCOMPARE(list.FilePath(), dir_->path() + "/song.mid");
        list.Choose(dir_->path() + "/karaoke.kar");
        QVERIFY(list.SetPath(dir_->path() + "/other"));
        QCOMPARE(list.FilePath(), QByteArray());
    }

    // A file chosen before its folder's listing came is selected by its entry when it comes.
    void aFileChosenWhileItsFolderIsReadIsSelectedWhenItComes() {
        const std::string root = dir_->path().toStdString();
        temp_tree::Make(root, "late/");
        for (int i = 0; i < 3000; ++i) {
            temp_tree::Make(root + "/late", "n" + std::to_string(i) + ".mid");
        }
        FileListBox list;
        // Zero patience from the start lets the folder still be reading when Choose runs.
        list.SetPatience(std::chrono::milliseconds(0));
        const QByteArray song = dir_->path() + "/late/n1234.mid";
        const bool shownAtOnce = list.SetPath(dir_->path() + "/late");
        QSignalSpy clicks(&list, &FileListBox::Click);
        // FilePath answers at once; when the listing lands the n1234.mid row is selected with no
        // second Click, one in all.
        list.Choose(song);
        QCOMPARE(list.FilePath(), song);
        QTRY_VERIFY(!list.IsReading());
        QCOMPARE(list.FilePath(), song);
        QCOMPARE(list.selectedItems().size(), 1);
        QCOMPARE(list.selectedItems().first()->text(), QString("n1234.mid"));
        QCOMPARE(clicks.count(), 1);
        // If SetPath read the folder within the call, the checks pass through the ordinary path
        // only, so the run is noted.
        if (shownAtOnce) {
            qInfo("the folder was read at once: the late listing was not exercised");
        }
    }

private:
    // Owns the temporary folder; init replaces it before each test.
    std::unique_ptr<temp_tree::Folder> dir_;
};

QTEST_MAIN(FileListBoxTest)
#include "file_list_box_test.moc"
