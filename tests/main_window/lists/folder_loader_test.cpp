#include "main_window/lists/folder_loader.h"

#include <QTest>
#include <QWidget>
#include <future>
#include <thread>

using namespace std::chrono_literals;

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
        const auto outcome = loader.Load([] { return FolderListing(QStringList{"a.mid"}); },
                                         [&](QStringList names) { shown = names; });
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
            [throws]() -> FolderListing {
                if (throws) {
                    throw std::bad_alloc();
                }
                return std::nullopt;
            },
            [&](QStringList) { shown = true; });
        QCOMPARE(outcome, FolderLoader::Outcome::Failed);
        QVERIFY(!shown);
    }

    void aSlowReadIsShownWhenItArrivesWithTheBusyPointerMeanwhile() {
        QWidget owner;
        FolderLoader loader(&owner);
        loader.SetPatience(20ms);
        Gate gate;
        QStringList shown;
        const auto outcome = loader.Load(gate.ReadGiving(QStringList{"late.mid"}),
                                         [&](QStringList names) { shown = names; });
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
        loader.Load(gate.ReadGiving(std::nullopt), [&](QStringList) { shown = true; });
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
        loader.Load(first.ReadGiving(QStringList{"old.mid"}),
                    [&](QStringList names) { shown = names; });
        loader.SetPatience(10s);
        QCOMPARE(loader.Load([] { return FolderListing(QStringList{"new.mid"}); },
                             [&](QStringList names) { shown = names; }),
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
            loader.Load(gate.ReadGiving(QStringList{"x.mid"}), [](QStringList) { QFAIL("shown"); });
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
};

QTEST_MAIN(FolderLoaderTest)
#include "folder_loader_test.moc"
