#include "main_window/title_reader.h"
#include "midi_info/read_midi_info.h"
#include "window_fixture.h"

#include <QLabel>
#include <QTimer>
#include <atomic>
#include <latch>

namespace {

// Far beyond the window's patience with a read, and far within a test's.
constexpr int ArrivesWithinMs = 10000;

// Reads titles as the window would, except that slow.mid's read waits until
// the test lets it go, as a file on a hung network mount would.
struct SlowRead {
    std::latch release{1};
    std::atomic<bool> slowStarted = false;
    std::atomic<bool> slowDone = false;

    TitleReader::ReadTitle Reader() {
        return [this](const std::string& path) {
            const bool slow = path.ends_with("/slow.mid");
            if (slow) {
                slowStarted = true;
                release.wait();
            }
            std::string title = Module1::ReadMidiInfo(path).Title;
            if (slow) {
                slowDone = true;
            }
            return title;
        };
    }
};

} // namespace

// The title is read off the event thread: a slow file never freezes the
// window, and the label follows the last click.
class Form1TitleRead : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder;
    std::unique_ptr<LoadedWindow> window;
    // Outlives the window: a read still waiting holds a reference to nothing else.
    std::unique_ptr<SlowRead> read;

    QString Title() const { return window->Control<QLabel>("Label1")->text(); }

    // Lets the slow read go and waits until its answer, if any, has been handled.
    void FinishSlowRead() {
        read->release.count_down();
        QTRY_VERIFY_WITH_TIMEOUT(read->slowDone, ArrivesWithinMs);
        QTest::qWait(300);
    }

private slots:
    void init() {
        QVERIFY(folder.isValid());
        WriteBytes(folder.filePath("slow.mid"), MidiBytes::SongNamed("Slow"));
        WriteBytes(folder.filePath("fast.mid"), MidiBytes::SongNamed("Fast"));
        read = std::make_unique<SlowRead>();
        window = std::make_unique<LoadedWindow>(folder.path());
        QVERIFY(window->loaded);
        window->Control<TitleReader>("Titles")->SetReader(read->Reader());
    }
    void cleanup() {
        if (read && !read->slowDone) {
            read->release.count_down();
            QTRY_VERIFY_WITH_TIMEOUT(!read->slowStarted || read->slowDone, ArrivesWithinMs);
        }
        window.reset();
        read.reset();
    }

    void theEventLoopRunsWhileATitleIsSlow() {
        window->Select("slow.mid");
        QTRY_VERIFY_WITH_TIMEOUT(read->slowStarted, ArrivesWithinMs);
        bool ran = false;
        QTimer::singleShot(0, [&ran] { ran = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ran, ArrivesWithinMs);
        QVERIFY(!read->slowDone);
        QVERIFY(Title().isEmpty());

        FinishSlowRead();
        QCOMPARE(Title(), QString("Slow")); // late, but still the file chosen
    }

    void aLateTitleNeverOverwritesTheLastClick() {
        window->Select("slow.mid");
        window->Select("fast.mid");
        QCOMPARE(Title(), QString("Fast"));
        FinishSlowRead();
        QCOMPARE(Title(), QString("Fast"));
    }

    void playRightAfterAClickPlaysTheFileChosen() {
        window->Select("slow.mid");
        window->Click("Command1");
        const QStringList calls = window->TakeCalls();
        QVERIFY(calls.size() >= 2);
        QCOMPARE(calls[0], "loader1.Prefetch(" + folder.filePath("slow.mid") + ")");
        QCOMPARE(calls[1], "loader1.LoadSegment(" + folder.filePath("slow.mid") + ")");
        QVERIFY(window->boxes.shown.empty());
    }
};

QTEST_MAIN(Form1TitleRead)
#include "form1_title_read_test.moc"
