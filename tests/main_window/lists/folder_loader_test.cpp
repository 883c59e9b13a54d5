#include "main_window/lists/folder_loader.h"

#include <QTest>
#include <QWidget>
#include <future>
#include <thread>

using namespace std::chrono_literals;

namespace {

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
        const auto outcome = loader.Load([] { return Listing({"a.mid"}); }, ShowInto(shown));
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
        const auto outcome = loader.Load(gate.ReadGiving(Listing({"late.mid"})), ShowInto(shown));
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
        loader.Load(gate.ReadGiving(std::nullopt), [&](FolderEntries) { shown = true; });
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
        loader.Load(first.ReadGiving(Listing({"old.mid"})), ShowInto(shown));
        loader.SetPatience(10s);
        QCOMPARE(loader.Load([] { return Listing({"new.mid"}); }, ShowInto(shown)),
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
            loader.Load(gate.ReadGiving(Listing({"x.mid"})), [](FolderEntries) { QFAIL("shown"); });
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
