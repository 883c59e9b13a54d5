/*
 * Checks the log that KESTROVA_EVENT_LOG names, case by case from a table of settings: each case
 * sets or unsets the variable, opens a window on a folder with one song, presses PLAY, moves the
 * volume and presses STOP, then reads the log back when one is expected. The monotonic clock is
 * read before and after the clicks, so each stamp in the log can be held between them.
 */
#include "window_fixture.h"

#include <QPushButton>
#include <QScopeGuard>
#include <ctime>
#include <sys/stat.h>

namespace {

// Seconds and nanoseconds joined into one count on CLOCK_MONOTONIC, the clock the log's stamps are
// compared with.
long long MonotonicNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

// Sets KESTROVA_EVENT_LOG, or unsets it, for as long as it lives.
class EventLogVariable {
public:
    // A null value unsets the variable, which is not the same as setting it to an empty string;
    // the destructor unsets it either way, so no case leaves its setting to the next.
    explicit EventLogVariable(const QByteArray* value) {
        if (value) {
            qputenv(Name, *value);
        } else {
            qunsetenv(Name);
        }
    }
    ~EventLogVariable() { qunsetenv(Name); }
    EventLogVariable(const EventLogVariable&) = delete;
    EventLogVariable& operator=(const EventLogVariable&) = delete;

private:
    static constexpr const char* Name = "KESTROVA_EVENT_LOG";
};

} // namespace

// The log of user actions the end-to-end tests time sound from.
class EventLogTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir songs;
    QTemporaryDir logs;

private slots:
    void initTestCase() {
        QVERIFY(songs.isValid());
        QVERIFY(logs.isValid());
        WriteBytes(songs.filePath("song.mid"), MidiBytes::SongNamed("Song"));
    }

    void actionsAreLoggedOnlyWhenAsked_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("logged");
        QTest::newRow("no variable") << QString() << false;
        // "" makes an empty but not null QString, so the variable is set, to nothing, unlike the
        // row above.
        QTest::newRow("an empty variable") << "" << false;
        QTest::newRow("a file") << "log" << true;
        QTest::newRow("a file in a folder that is not there") << "missing/log" << false;
        // The program must still play and show no message box although nothing reads the FIFO.
        QTest::newRow("a FIFO no one reads") << "fifo" << false;
    }

    // PLAY, a volume change and STOP each add one line, stamped on the
    // monotonic clock while its handler ran; the program plays as usual
    // whether or not the log can be written.
    void actionsAreLoggedOnlyWhenAsked() {
        QFETCH(QString, setting);
        QFETCH(bool, logged);
        // For the empty row path stays null and value empty, so the variable is set with no text.
        const QString path = setting.isEmpty() ? QString() : logs.filePath(setting);
        const QByteArray value = QFile::encodeName(path);
        if (setting == "fifo") {
            QCOMPARE(::mkfifo(value.constData(), 0600), 0);
        }
        // Runs on every way out of the case, a failed QVERIFY returning early included.
        const auto removeFifo = qScopeGuard([&] {
            if (setting == "fifo") {
                QFile::remove(path);
            }
        });
        const EventLogVariable variable(setting.isNull() ? nullptr : &value);
        LoadedWindow window(songs.path());
        QVERIFY(window.loaded);
        window.Select("song.mid");

        const long long before = MonotonicNanoseconds();
        window.Click("Command1");
        QVERIFY(window.form->IsPlaying());
        window.form->SetVolumeValue(-2000);
        window.Click("Command2");
        QVERIFY(!window.form->IsPlaying());
        const long long after = MonotonicNanoseconds();
        QVERIFY(window.boxes.shown.empty());

        QFile log(path);
        if (!logged) {
            // A FIFO's path does exist, so that row is let through without the file being absent.
            QVERIFY(path.isEmpty() || !log.exists() || setting == "fifo");
            return;
        }
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = log.readAll().split('\n');
        // Three actions, each ending in a newline, split into four pieces, the last one empty.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.last(), QByteArray());
        const QList<QByteArray> actions{"PLAY", "VOLUME -2000", "STOP"};
        long long previous = before;
        for (int i = 0; i < actions.size(); ++i) {
            // Each line is a stamp, a space, then the action; mid takes everything after the first
            // space, so "VOLUME -2000" stays whole.
            const qsizetype space = lines[i].indexOf(' ');
            QCOMPARE(lines[i].mid(space + 1), actions[i]);
            bool number = false;
            const long long at = lines[i].left(space).toLongLong(&number);
            QVERIFY2(number, lines[i].constData());
            // Every stamp lies between the clock readings around the clicks, and none is earlier
            // than the line before it.
            QVERIFY2(previous <= at && at <= after, lines[i].constData());
            previous = at;
        }
        QVERIFY(log.remove());
    }
};

QTEST_MAIN(EventLogTest)
#include "event_log_test.moc"
