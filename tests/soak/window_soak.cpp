// window_soak [CYCLES]
// The window on the real music system, rendering offline on a thread of its
// own as an output would: CYCLES times (2,000 unless told) a click on a song,
// PLAY, volume moves and STOP. It fails on any message shown, and when resident
// memory grows by 1 MiB or more after the first 100 cycles. Built in every tree;
// under the address sanitizer, LeakSanitizer checks for leaks at the end.
// Not part of `make test`: `make soak` runs it. SOAK_NO_CLICK or SOAK_NO_PLAY in the
// environment leaves out the click or PLAY, to tell where memory goes.

#include "main_window/form1.h"
#include "sound/dx7_dsnd_support.h"
#include "sound/fluidsynth/fluid_root.h"
#include "sound/fluidsynth/offline_sound_device.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QScrollBar>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

constexpr int Warmup = 100;
// Under the address sanitizer freed memory waits in quarantine, so resident
// memory says nothing there; leaks are LeakSanitizer's to find.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool JudgesMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool JudgesMemory = false;
#else
constexpr bool JudgesMemory = true;
#endif
#else
constexpr bool JudgesMemory = true;
#endif
constexpr long MaxGrowthBytes = 1024 * 1024;

class CountingBoxes : public MessageBoxes {
public:
    void ShowMessage(MessageIcon, const std::string& caption, const std::string& text,
                     const std::string& details) override {
        std::fprintf(stderr, "message shown: %s: %s (%s)\n", caption.c_str(), text.c_str(),
                     details.c_str());
        ++shown;
    }
    int shown = 0;
};

long ResidentBytes() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// The rendering an output would do: a buffer at a time, a little faster than real time.
class Renderer {
public:
    explicit Renderer(std::shared_ptr<FluidSynthService::OfflineRoot> root)
        : root_(std::move(root)), thread_([this] { Run(); }) {}
    ~Renderer() {
        done_ = true;
        thread_.join();
    }

private:
    void Run() {
        while (!done_) {
            if (auto device = root_->Device())
                device->Render(512);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::shared_ptr<FluidSynthService::OfflineRoot> root_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 2000;

    QTemporaryDir folder;
    for (const char* song : {"frogs.mid", "ode-to-joy.mid", "twinkle.mid"})
        QFile::copy(QStringLiteral(KESTROVA_EXAMPLES "/") + song, folder.filePath(song));
    QDir::setCurrent(folder.path());

    auto root = FluidSynthService::CreateOfflineRoot("");
    CountingBoxes boxes;
    Dx7DSndSupport sound([&] { return root; }, boxes);
    Form1 form(sound, boxes);
    if (!form.Load()) {
        std::fprintf(stderr, "the window did not load\n");
        return 1;
    }
    Renderer renderer(root);
    auto* files = form.findChild<QListWidget*>("File1");
    auto* volume = form.findChild<QScrollBar*>("HScroll1");
    for (int wait = 0; wait < 200 && files->count() < 3; ++wait) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (files->count() < 3) {
        std::fprintf(stderr, "the file list shows %d songs, not 3\n", files->count());
        return 1;
    }

    // Memory is compared with the same song last played at both ends: the songs'
    // instruments differ in size by several MiB.
    long afterWarmup = 0;
    long atEnd = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        files->setCurrentRow(cycle % 3);
        if (!std::getenv("SOAK_NO_CLICK"))
            form.File1_Click();
        if (!std::getenv("SOAK_NO_PLAY"))
            form.Command1_Click();
        for (int step : {-600, 300, 0})
            volume->setValue(step + (cycle % 7) * 100);
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        form.Command2_Click();
        QCoreApplication::processEvents();
        if (cycle + 1 == Warmup)
            afterWarmup = ResidentBytes();
        else if (cycle + 1 > Warmup && cycle % 3 == (Warmup - 1) % 3)
            atEnd = ResidentBytes();
    }
    form.close();
    QCoreApplication::processEvents();

    const long growth = cycles > Warmup ? atEnd - afterWarmup : 0;
    std::printf("%d cycles: resident %.1f MiB after %d, %.1f MiB near the end, growth %+ld KiB; "
                "%d messages shown\n",
                cycles, afterWarmup / 1048576.0, Warmup, atEnd / 1048576.0, growth / 1024,
                boxes.shown);
    return boxes.shown == 0 && (!JudgesMemory || growth < MaxGrowthBytes) ? 0 : 1;
}
