/*
 * Checks the HScroll1 volume bar on a LoadedWindow: every change of value sends exactly one
 * SetMasterVolume call to the recording music system and shows in Label3, with a plus sign above
 * zero. Values are changed directly, by keys, by a click beside the thumb and by a drag. The
 * thumb's rectangle comes from the bar's style, so mouse positions land on it wherever the style
 * draws it. A failing SetMasterVolume shows one box, the label keeps the last volume that got
 * through, and the bar stays usable.
 */
#include "window_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>

// The volume bar: what reaches the music system and what the label shows.
class Form1Volume : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder;
    std::unique_ptr<LoadedWindow> window;

    QScrollBar* Bar() const { return window->Control<QScrollBar>("HScroll1"); }
    QString Label() const { return window->Control<QLabel>("Label3")->text(); }
    static QString Sent(int volume) {
        return QString("performance1.SetMasterVolume(%1)").arg(volume);
    }
    // Fills a slider option from the bar's current range, position and steps, then asks the bar's
    // style for the slider sub-control's rectangle in bar coordinates.
    QRect Thumb() const {
        QStyleOptionSlider option;
        option.initFrom(Bar());
        option.orientation = Qt::Horizontal;
        option.minimum = Bar()->minimum();
        option.maximum = Bar()->maximum();
        option.sliderPosition = Bar()->sliderPosition();
        option.sliderValue = Bar()->value();
        option.singleStep = Bar()->singleStep();
        option.pageStep = Bar()->pageStep();
        option.subControls = QStyle::SC_All;
        return Bar()->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                              QStyle::SC_ScrollBarSlider, Bar());
    }

private slots:
    void init() {
        QVERIFY(folder.isValid());
        window = std::make_unique<LoadedWindow>(folder.path());
        QVERIFY(window->loaded);
    }
    void cleanup() { window.reset(); }

    // Covers both ends of the range, -2000 and +2000, zero, and one step on each side of it; only
    // positive values get a plus sign.
    void labelShowsTheSignedValue_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("label");
        QTest::newRow("left end") << -2000 << "-2000";
        QTest::newRow("one below") << -1 << "-1";
        QTest::newRow("centre") << 0 << "0";
        QTest::newRow("one above") << 1 << "+1";
        QTest::newRow("right end") << 2000 << "+2000";
    }
    void labelShowsTheSignedValue() {
        QFETCH(int, value);
        QFETCH(QString, label);
        // Start away from the value so that setting it is a change.
        Bar()->setValue(value == 1500 ? 0 : 1500);
        window->TakeCalls();
        Bar()->setValue(value);
        // One call per change, carrying the signed value as it is.
        QCOMPARE(window->TakeCalls(), QStringList({Sent(value)}));
        QCOMPARE(Label(), label);
    }

    void keysMoveTheBarAndSendOnce_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("value");
        QTest::newRow("right arrow") << int(Qt::Key_Right) << 1;
        QTest::newRow("left arrow") << int(Qt::Key_Left) << -1;
        QTest::newRow("up arrow") << int(Qt::Key_Up) << 1;
        QTest::newRow("down arrow") << int(Qt::Key_Down) << -1;
        // PageUp and PageDown move by 1 as well, the same as the arrows.
        QTest::newRow("page up") << int(Qt::Key_PageUp) << 1;
        QTest::newRow("page down") << int(Qt::Key_PageDown) << -1;
        // Home and End jump to the bar's ends, -2000 and 2000.
        QTest::newRow("home") << int(Qt::Key_Home) << -2000;
        QTest::newRow("end") << int(Qt::Key_End) << 2000;
    }
    void keysMoveTheBarAndSendOnce() {
        QFETCH(int, key);
        QFETCH(int, value);
        QTest::keyClick(Bar(), Qt::Key(key));
        QCOMPARE(Bar()->value(), value);
        QCOMPARE(window->TakeCalls(), QStringList({Sent(value)}));
    }

    void aClickBesideTheThumbMovesOneStep() {
        const QRect thumb = Thumb();
        // Four pixels right of the thumb is the trough, so the click moves the bar one step: 0
        // becomes 1.
        QTest::mouseClick(Bar(), Qt::LeftButton, {}, QPoint(thumb.right() + 4, thumb.center().y()));
        QCOMPARE(Bar()->value(), 1);
        QCOMPARE(window->TakeCalls(), QStringList({Sent(1)}));
        QCOMPARE(Label(), QString("+1"));
    }

    void draggingSendsEveryPositionOnce() {
        window->form->show();
        QVERIFY(QTest::qWaitForWindowExposed(window->form.get()));
        QSignalSpy moved(Bar(), &QScrollBar::sliderMoved);
        const QPoint grab = Thumb().center();
        QTest::mousePress(Bar(), Qt::LeftButton, {}, grab);
        QStringList labels;
        // Moves 5, 10, 20, 30 and -10 pixels from the grab point with the button held, reading the
        // label after each move.
        for (const int dx : {5, 10, 20, 30, -10}) {
            QTest::mouseMove(Bar(), grab + QPoint(dx, 0));
            QVERIFY(Bar()->isSliderDown());
            labels << Label();
        }
        QTest::mouseRelease(Bar(), Qt::LeftButton, {}, grab + QPoint(-10, 0));

        QStringList expected;
        QStringList expectedLabels;
        // Expected sends and labels are built from the values sliderMoved reported, since how
        // pixels map to values depends on the style; a value above 0 gets a plus sign.
        for (const QList<QVariant>& position : moved) {
            const int v = position.first().toInt();
            expected << Sent(v);
            expectedLabels << (v > 0 ? QString("+%1").arg(v) : QString::number(v));
        }
        QCOMPARE(moved.size(), 5);
        QCOMPARE(window->TakeCalls(), expected); // nothing more at release
        QCOMPARE(labels, expectedLabels);
        // The bar ends on the last position dragged to.
        QCOMPARE(Bar()->value(), moved.last().first().toInt());
    }

    void volumeIsSentWhilePlayingToo() {
        WriteBytes(folder.filePath("song.mid"), MidiBytes::SongNamed("Song"));
        window->Control<DirListBox>("Dir1")->SetPath(folder.path().toUtf8());
        window->Select("song.mid");
        window->Click("Command1");
        // Command1 disabled shows the song is playing while the volume changes.
        QVERIFY(!window->Control("Command1")->isEnabled());
        window->TakeCalls();
        QTest::keyClick(Bar(), Qt::Key_Left);
        QCOMPARE(window->TakeCalls(), QStringList({Sent(-1)}));
        QCOMPARE(Label(), QString("-1"));
    }

    void aVolumeFailureIsShownOnceAndTheBarStaysUsable() {
        window->fake.Fail("SetMasterVolume");
        QTest::keyClick(Bar(), Qt::Key_Right);
        QVERIFY(window->boxes.shown ==
                std::vector<RecordingMessageBoxes::Shown>(
                    {{MessageIcon::Critical, "エラー", "予期しないエラーが発生しました。",
                      "SetMasterVolume failed"}}));
        QCOMPARE(Label(), QString("0")); // the loudness did not change
        window->fake.Succeed("SetMasterVolume");
        QTest::keyClick(Bar(), Qt::Key_Right);
        // +2: the failed press still moved the bar to 1, and this press moves it to 2; only the
        // second send got through.
        QCOMPARE(Label(), QString("+2"));
        // Still the single box from the failed press.
        QCOMPARE(window->boxes.shown.size(), size_t(1));
    }
};

QTEST_MAIN(Form1Volume)
#include "form1_volume_test.moc"
