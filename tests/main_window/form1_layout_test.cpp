/*
 * Checks the main window as first loaded: each control's kind, parent and geometry against a table
 * in twips, the fixed window size and flags, the captions and start states, and how keyboard focus
 * moves. init builds a fresh LoadedWindow per test in a shared temporary folder, and cleanup
 * destroys it, so no test sees another's focus or playback. Focus tests must call ShowAndActivate
 * first, because the focus widget is only tracked for an active window. Play writes a song,
 * selects it and presses PLAY, which leaves PLAY and the lists disabled.
 */
#include "main_window/access_key_label.h"
#include "main_window/system_colours.h"
#include "window_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

// The window as the user first sees it: every control in its place, the
// captions, the start states, and where the keyboard focus goes.
class Form1Layout : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder;
    // The pointer lets init and cleanup rebuild and destroy the window around every test.
    std::unique_ptr<LoadedWindow> window;

    QWidget* Focused() const { return QApplication::focusWidget(); }
    // With no active window focusWidget is null, and an empty name then makes the comparison fail
    // instead of crashing.
    QString FocusedName() const { return Focused() ? Focused()->objectName() : QString(); }

    void ShowAndActivate() {
        window->form->show();
        window->form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window->form.get()));
    }

    void Play() {
        WriteBytes(folder.filePath("song.mid"), MidiBytes::SongNamed("Song"));
        // The song is written after the window loaded. Pointing the directory list at the folder
        // again happens after the file exists, so the file list can offer song.mid to Select.
        window->Control<DirListBox>("Dir1")->SetPath(folder.path().toUtf8());
        window->Select("song.mid");
        window->Click("Command1");
        QVERIFY(!window->Control("Command1")->isEnabled());
    }

private slots:
    void init() {
        QVERIFY(folder.isValid());
        window = std::make_unique<LoadedWindow>(folder.path());
        QVERIFY(window->loaded);
        // The table is in twips; at 96 DPI a pixel is 15 of them.
        QCOMPARE(window->form->logicalDpiX(), 96);
        QCOMPARE(window->form->logicalDpiY(), 96);
    }
    void cleanup() { window.reset(); }

    void controlTable_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("twips");
        QTest::newRow("File1") << "File1"
                               << "FileListBox" << QRect(2880, 120, 3015, 2970);
        QTest::newRow("Dir1") << "Dir1"
                              << "DirListBox" << QRect(120, 480, 2655, 2610);
        QTest::newRow("Drive1") << "Drive1"
                                << "DriveListBox" << QRect(120, 120, 2655, 300);
        QTest::newRow("Label1") << "Label1"
                                << "QLabel" << QRect(120, 3120, 5775, 285);
        QTest::newRow("Command1") << "Command1"
                                  << "QPushButton" << QRect(120, 3480, 1935, 495);
        QTest::newRow("Command2") << "Command2"
                                  << "QPushButton" << QRect(2160, 3480, 1935, 495);
        QTest::newRow("HScroll1") << "HScroll1"
                                  << "QScrollBar" << QRect(4200, 3720, 1695, 255);
        QTest::newRow("Label2") << "Label2"
                                << "QLabel" << QRect(4200, 3480, 1695, 255);
        QTest::newRow("Label3") << "Label3"
                                << "QLabel" << QRect(5040, 3480, 855, 255);
    }
    void controlTable() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QRect, twips);
        const QWidget* control = window->Control(qPrintable(name));
        QVERIFY2(control, qPrintable(name));
        QVERIFY(control->inherits(qPrintable(kind)));
        QCOMPARE(control->parentWidget(), window->form.get());
        // Every table value divides by 15 exactly. For example File1's (2880, 120, 3015, 2970)
        // twips become (192, 8, 201, 198) pixels.
        const QRect pixels(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15);
        QCOMPARE(control->geometry(), pixels);
        QVERIFY(control->isEnabled());
        QVERIFY(control->isVisibleTo(window->form.get()));
    }

    void windowIsFixedWithoutMaximize() {
        const Form1& form = *window->form;
        QCOMPARE(form.windowTitle(), QString("Kestrova"));
        QCOMPARE(form.size(), QSize(403, 273)); // 6045 x 4095 twips
        // Equal minimum and maximum sizes stop the user resizing the window.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        const Qt::WindowFlags flags = form.windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!form.windowIcon().isNull());
        QCOMPARE(form.windowIcon().pixmap(16, 16).size(), QSize(16, 16));
        // The icon must render at 16 and also offer a 64-pixel image.
        QVERIFY(form.windowIcon().availableSizes().contains(QSize(64, 64)));
    }

    void windowIsCentredWhenFirstShown() {
        window->form->show();
        QVERIFY(QTest::qWaitForWindowExposed(window->form.get()));
        const QPoint centre = window->form->screen()->availableGeometry().center();
        const QPoint mine = window->form->frameGeometry().center();
        // Two pixels of slack absorb rounding when an odd frame size is halved to find its centre.
        QVERIFY2((centre - mine).manhattanLength() <= 2, qPrintable(QString("%1,%2 vs %3,%4")
                                                                        .arg(mine.x())
                                                                        .arg(mine.y())
                                                                        .arg(centre.x())
                                                                        .arg(centre.y())));
    }

    void captionsAndStartStates() {
        QCOMPARE(window->Control<QPushButton>("Command1")->text(), QString("PLAY"));
        QCOMPARE(window->Control<QPushButton>("Command2")->text(), QString("STOP"));
        QCOMPARE(window->Control<QLabel>("Label1")->text(), QString());
        QCOMPARE(window->Control<QLabel>("Label2")->text(), QString("&Volume:"));
        QCOMPARE(window->Control<QLabel>("Label3")->text(), QString("0"));
        QVERIFY(window->Control<QLabel>("Label3")->alignment() & Qt::AlignRight);
        QVERIFY(window->form->CurrentFilePath().isEmpty());
        QVERIFY(window->form->CurrentSong().IsEmpty());

        const auto* bar = window->Control<QScrollBar>("HScroll1");
        QCOMPARE(bar->orientation(), Qt::Horizontal);
        // The volume bar runs from -2000 to 2000, starts at 0, and moves by 1 for both step kinds.
        QCOMPARE(bar->minimum(), -2000);
        QCOMPARE(bar->maximum(), 2000);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(bar->singleStep(), 1);
        QCOMPARE(bar->pageStep(), 1);
    }

    void titleLabelIsWhiteWithABorder() {
        const auto* title = window->Control<QLabel>("Label1");
        QVERIFY(title->autoFillBackground());
        QCOMPARE(title->palette().color(title->backgroundRole()), QColor(255, 255, 255));
        QCOMPARE(title->frameShape(), QFrame::Box);
        QCOMPARE(title->lineWidth(), 1);
        QCOMPARE(title->textFormat(), Qt::PlainText);
        // The volume labels let the window show through.
        QVERIFY(!window->Control<QLabel>("Label2")->autoFillBackground());
        QVERIFY(!window->Control<QLabel>("Label3")->autoFillBackground());
    }

    void fileListHasTheFocusWhenFirstShown() {
        ShowAndActivate();
        QCOMPARE(FocusedName(), QString("File1"));
    }

    void tabVisitsTheControlsInOrder() {
        ShowAndActivate();
        QStringList visited;
        // Six Tabs from File1 visit all six focusable controls and land back on File1, skipping
        // the three labels.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(Focused(), Qt::Key_Tab);
            visited << FocusedName();
        }
        QCOMPARE(visited,
                 QStringList({"Dir1", "Drive1", "Command1", "Command2", "HScroll1", "File1"}));
    }

    void tabSkipsDisabledControlsWhilePlaying() {
        ShowAndActivate();
        Play();
        // Focus starts on STOP because PLAY and the lists are disabled while playing. Tab must
        // then only alternate between STOP and the volume bar.
        window->Control("Command2")->setFocus();
        QStringList visited;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(Focused(), Qt::Key_Tab);
            visited << FocusedName();
        }
        QCOMPARE(visited, QStringList({"HScroll1", "Command2", "HScroll1"}));
    }

    void labelsNeverTakeTheFocus() {
        for (const char* name : {"Label1", "Label2", "Label3"}) {
            QCOMPARE(window->Control(name)->focusPolicy(), Qt::NoFocus);
        }
    }

    void accessKeyFocusesTheNextControlThatCanTakeIt_data() {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<QString>("focused");
        QTest::newRow("lists enabled") << false << "File1";
        QTest::newRow("lists and PLAY disabled") << true << "Command2";
    }
    void accessKeyFocusesTheNextControlThatCanTakeIt() {
        QFETCH(bool, playing);
        QFETCH(QString, focused);
        ShowAndActivate();
        if (playing) {
            Play();
        }
        window->Control("HScroll1")->setFocus();
        QCOMPARE(FocusedName(), QString("HScroll1"));
        // Alt+V is the access key from Label2's "&Volume:" caption. Focus goes to File1 when
        // everything is enabled and to Command2 while playing.
        QTest::keyClick(Focused(), Qt::Key_V, Qt::AltModifier);
        QCOMPARE(FocusedName(), focused);
    }

    void accessKeyWithNothingToFocusIsHarmless() {
        for (const char* name : {"File1", "Dir1", "Drive1", "Command1", "Command2", "HScroll1"}) {
            // With all six focusable controls disabled, the volume label has no target, and
            // NextFocusable must report null.
            window->Control(name)->setEnabled(false);
        }
        QCOMPARE(window->Control<AccessKeyLabel>("Label2")->NextFocusable(), nullptr);
    }

    void volumeBarTakesTheFocusByClick() {
        ShowAndActivate();
        QCOMPARE(FocusedName(), QString("File1"));
        // The point (56, 8) is about the middle of the 113 by 17 pixel bar (1695 by 255 twips).
        QTest::mouseClick(window->Control("HScroll1"), Qt::LeftButton, {}, QPoint(56, 8));
        QCOMPARE(FocusedName(), QString("HScroll1"));
    }

    void inactiveTitleColourIsReadableOnTheListBackground() {
        const QPalette palette = window->form->palette();
        const QColor colour = InactiveTitleColour(palette);
        // The test only requires the colour to be valid and differ from the list background. It
        // does not measure a contrast ratio.
        QVERIFY(colour != palette.color(QPalette::Base));
        QVERIFY(colour.isValid());
    }
};

QTEST_MAIN(Form1Layout)
#include "form1_layout_test.moc"
