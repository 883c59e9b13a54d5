#include "main_window/lists/folder_loader.h"

#include <QTest>
#include <QWidget>
#include <future>
#include <random>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Each load of a folder of its own, so that none waits behind another's read.
std::string AnotherFolder() {
    static int folders = 0;
    return "/folder/" + std::to_string(++folders);
}

// A listing of names that are all text.
FolderListing Listing(std::initializer_list<const char*> names) {
    FolderEntries entries;
    for (const char* name : names) {
        entries.push_back({name, QString::fromUtf8(name)});
    }
    return entries;
}

// Writes down the text of the names a load shows.
FolderLoader::Show ShowInto(QStringList& shown) {
    return [&shown](FolderEntries entries) {
        shown.clear();
        for (const auto& entry : entries) {
            shown.append(entry.Shown);
        }
    };
}

} // namespace

// Reads that answer only when the test lets them.
class Gate {
public:
    FolderLoader::Read ReadGiving(FolderListing answer) {
        auto opened = opened_;
        return [opened, answer] {
            opened.wait();
            return answer;
        };
    }
    void Open() { promise_.set_value(); }

private:
    std::promise<void> promise_;
    std::shared_future<void> opened_ = promise_.get_future().share();
};

class FolderLoaderTest : public QObject {
    Q_OBJECT

private slots:
    void aQuickReadIsShownBeforeLoadReturns() {
        QWidget owner;
        FolderLoader loader(&owner);
        loader.SetPatience(10s);
        QStringList shown;
        const auto outcome = loader.Load(
            AnotherFolder(), [] { return Listing({"a.mid"}); }, ShowInto(shown));
        QCOMPARE(outcome, FolderLoader::Outcome::Shown);
        QCOMPARE(shown, QStringList{"a.mid"});
        QVERIFY(!loader.IsPending());
    }

    void aFailedReadShowsNothing_data() {
        QTest::addColumn<bool>("throws");
        QTest::newRow("cannot be read") << false;
        QTest::newRow("the read throws") << true;
    }

    void aFailedReadShowsNothing() {
        QFETCH(bool, throws);
        QWidget owner;
        FolderLoader loader(&owner);
        loader.SetPatience(10s);
        bool shown = false;
        const auto outcome = loader.Load(
            AnotherFolder(),
            [throws]() -> FolderListing {
                if (throws) {
                    throw std::bad_alloc();
                }
                return std::nullopt;
            },
            [&](FolderEntries) { shown = true; });
        QCOMPARE(outcome, FolderLoader::Outcome::Failed);
        QVERIFY(!shown);
    }

    void aSlowReadIsShownWhenItArrivesWithTheBusyPointerMeanwhile() {
        QWidget owner;
        FolderLoader loader(&owner);
        loader.SetPatience(20ms);
        Gate gate;
        QStringList shown;
        const auto outcome =
            loader.Load(AnotherFolder(), gate.ReadGiving(Listing({"late.mid"})), ShowInto(shown));
        QCOMPARE(outcome, FolderLoader::Outcome::Pending);
        QVERIFY(loader.IsPending());
        QCOMPARE(owner.cursor().shape(), Qt::BusyCursor);
        QTest::qWait(50);
        QVERIFY(shown.isEmpty());

        gate.Open();
        QTRY_COMPARE(shown, QStringList{"late.mid"});
        QVERIFY(!loader.IsPending());
        QCOMPARE(owner.cursor().shape(), Qt::ArrowCursor);
    }

    void aSlowReadThatFailsShowsNothing() {
        QWidget owner;
        FolderLoader loader(&owner);
        loader.SetPatience(0ms);
        Gate gate;
        bool shown = false;
        loader.Load(AnotherFolder(), gate.ReadGiving(std::nullopt),
                    [&](FolderEntries) { shown = true; });
        gate.Open();
        QTRY_VERIFY(!loader.IsPending());
        QVERIFY(!shown);
    }

    void aNewerLoadDropsTheOlderAnswer() {
        QWidget owner;
        FolderLoader loader(&owner);
        loader.SetPatience(0ms);
        Gate first;
        QStringList shown;
        loader.Load(AnotherFolder(), first.ReadGiving(Listing({"old.mid"})), ShowInto(shown));
        loader.SetPatience(10s);
        QCOMPARE(loader.Load(
                     AnotherFolder(), [] { return Listing({"new.mid"}); }, ShowInto(shown)),
                 FolderLoader::Outcome::Shown);
        first.Open();
        QTest::qWait(100);
        QCOMPARE(shown, QStringList{"new.mid"});
    }

    void aReadOutlivesItsLoaderHarmlessly_data() {
        QTest::addColumn<bool>("answeredFirst");
        QTest::newRow("the loader goes before the answer") << false;
        QTest::newRow("the answer waits to be shown when the loader goes") << true;
    }

    void aReadOutlivesItsLoaderHarmlessly() {
        QFETCH(bool, answeredFirst);
        Gate gate;
        {
            QWidget owner;
            FolderLoader loader(&owner);
            loader.SetPatience(0ms);
            loader.Load(AnotherFolder(), gate.ReadGiving(Listing({"x.mid"})),
                        [](FolderEntries) { QFAIL("shown"); });
            if (answeredFirst) {
                // Events are not run meanwhile: the answer is left waiting for the loop.
                gate.Open();
                std::this_thread::sleep_for(50ms);
            }
        }
        if (!answeredFirst) {
            gate.Open();
        }
        QTest::qWait(50);
    }

    // Loads, Cancels and the event loop in a random order against reads of
    // random slowness, some answering before the patience runs out and some
    // after: an answer is shown only while its Load is the newest one, and the
    // last Load's answer is always shown. Under ThreadSanitizer this is the
    // check on the hand-over between the reading threads and the event thread.
    void loadsAndCancelsRaceSlowReads() {
        constexpr int Loads = 300;
        std::mt19937 random(20261213);
        std::uniform_int_distribution<int> readMicroseconds(0, 3000);
        std::uniform_int_distribution<int> next(0, 3);
        int newest = -1; // the Load whose answer may be shown; -1 after a Cancel
        QList<int> shown;
        QList<int> shownOutOfTurn;
        {
            QWidget owner;
            FolderLoader loader(&owner);
            loader.SetPatience(1ms);
            for (int load = 0; load < Loads; ++load) {
                const auto slowness = std::chrono::microseconds(readMicroseconds(random));
                newest = load;
                loader.Load(
                    AnotherFolder(),
                    [load, slowness] {
                        std::this_thread::sleep_for(slowness);
                        return Listing({QByteArray::number(load).constData()});
                    },
                    [&, load](FolderEntries entries) {
                        (load == newest ? shown : shownOutOfTurn).append(load);
                        QCOMPARE(entries.size(), std::size_t{1});
                        QCOMPARE(entries.front().Name, QByteArray::number(load));
                    });
                switch (next(random)) {
                case 0:
                    loader.Cancel();
                    newest = -1;
                    break;
                case 1:
                    QCoreApplication::processEvents();
                    break;
                case 2:
                    std::this_thread::sleep_for(
                        std::chrono::microseconds(readMicroseconds(random)));
                    break;
                default:
                    break;
                }
            }
            const int last = Loads;
            newest = last;
            loader.SetPatience(0ms);
            loader.Load(
                AnotherFolder(),
                [] {
                    std::this_thread::sleep_for(5ms);
                    return Listing({"last"});
                },
                [&](FolderEntries) { shown.append(last); });
            QTRY_VERIFY(!loader.IsPending());
            QCOMPARE(shown.last(), last);
            QCOMPARE(owner.cursor().shape(), Qt::ArrowCursor);
            // The loader goes here while reads it dropped may still be running.
        }
        QCOMPARE(shownOutOfTurn, QList<int>{});
        QVERIFY2(shown.size() > 10, "too few answers shown to have raced anything");
        // Let the dropped reads end while the test still watches them.
        QTest::qWait(100);
    }
};

QTEST_MAIN(FolderLoaderTest)
#include "folder_loader_test.moc"
