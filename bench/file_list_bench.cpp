// How long the file list takes to show a large folder, beside `ls -f` of the same folder.
//
// Builds a folder of 20,000 files, 5,000 of them "*.mid" in mixed case and numbered, then
// times FileListBox::SetPath on it (and SetPath with the layout and paint that follow it)
// against `ls -f` run as a process, alternating the two, and prints medians and ratios.

#include "main_window/lists/file_list_box.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Declared so posix_spawnp can hand ls this process's own environment, which is how it finds ls on
// PATH.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Files = 20000;
constexpr int MidiFiles = 5000;
// An odd count, so Median's values[size / 2] is the true middle: with 21 runs it is the 11th value
// after sorting.
constexpr int Runs = 21;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes its vector by copy, so the caller's run order stays as recorded; callers always pass
// exactly Runs values.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Touch(const std::string& path) {
    // Each file is created empty; any failure ends the whole benchmark rather than timing a
    // partial folder.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    close(fd);
}

void BuildFolder(const std::string& folder) {
    const char* midiNames[] = {"Track %d.mid", "track %d.MID", "Song_%d.Mid", ".take %d.mid"};
    const char* otherNames[] = {"Track %d.wav", "notes %d.txt", "song%d.midi", "cover %d.jpg"};
    char name[64];
    for (int i = 0; i < Files; ++i) {
        // Files / MidiFiles is 4, so indices 0, 4, 8, … get a name from midiNames and the rest
        // from otherNames, giving 5,000 of the first kind out of 20,000.
        const bool midi = i % (Files / MidiFiles) == 0;
        std::snprintf(name, sizeof name, midi ? midiNames[i % 4] : otherNames[i % 4], i);
        Touch(folder + "/" + name);
    }
}

// The time covers starting ls, its listing and its exit, so process start-up is part of the
// baseline; its output goes to /dev/null so no terminal writing is counted.
double TimeListing(const std::string& folder) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "ls";
    std::string flag = "-f";
    std::string path = folder;
    // posix_spawnp wants non-const char* arguments, hence the local strings and data().
    char* argv[] = {program.data(), flag.data(), path.data(), nullptr};
    const auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, "ls", &actions, nullptr, argv, environ) != 0) {
        std::perror("ls");
        std::exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const auto elapsed = Clock::now() - start;
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "ls -f failed\n");
        std::exit(1);
    }
    return Milliseconds(elapsed);
}

// Callback for nftw: with FTW_DEPTH a folder's entries come before the folder itself, so remove()
// meets each folder already empty; returning 0 keeps the walk going.
int RemoveEntry(const char* path, const struct stat*, int, FTW*) {
    ::remove(path);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);

    const char* tmp = std::getenv("TMPDIR");
    std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestrova-bench-XXXXXX";
    // mkdtemp fills in the XXXXXX inside the string itself, which is why it gets root.data().
    if (mkdtemp(root.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string folder = root + "/large";
    const std::string empty = root + "/empty";
    mkdir(folder.c_str(), 0755);
    mkdir(empty.c_str(), 0755);
    BuildFolder(folder);

    FileListBox list;
    list.resize(201, 198);
    list.show();
    // Lets the first show and paint finish before any timing starts.
    QApplication::processEvents();

    std::vector<double> setPath;
    std::vector<double> setPathShown;
    std::vector<double> listing;
    std::vector<double> refill;
    bool ok = true;
    for (int run = -1; run < Runs; ++run) { // run -1 warms the caches and is not counted
        const double ls = TimeListing(folder);

        // Switching to the empty folder first means the timed SetPath below starts from an empty
        // list.
        ok = list.SetPath(QByteArray::fromStdString(empty)) && ok;
        QApplication::processEvents();
        const auto start = Clock::now();
        // SetPath is called before ok is read, so a failed run never skips the later calls; ok
        // just carries any failure to the end.
        ok = list.SetPath(QByteArray::fromStdString(folder)) && ok;
        const auto filled = Clock::now();
        QApplication::processEvents(); // the layout and paint the refill set off
        const auto shown = Clock::now();
        // The list must end up with exactly as many entries as there are names from midiNames, or
        // the run counts as failed.
        ok = ok && list.count() == MidiFiles;
        // Again, over the 5,000 entries now shown: the old ones go first.
        const auto again = Clock::now();
        ok = list.SetPath(QByteArray::fromStdString(folder)) && ok;
        const auto refilled = Clock::now();
        QApplication::processEvents();

        if (run >= 0) {
            listing.push_back(ls);
            setPath.push_back(Milliseconds(filled - start));
            setPathShown.push_back(Milliseconds(shown - start));
            refill.push_back(Milliseconds(refilled - again));
        }
    }
    // The temporary tree is removed before the result is checked, so a failed run leaves nothing
    // behind.
    nftw(root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    if (!ok) {
        std::fprintf(stderr, "the file list did not show the %d files\n", MidiFiles);
        return 1;
    }

    const double lsMedian = Median(listing);
    const double setPathMedian = Median(setPath);
    const double shownMedian = Median(setPathShown);
    std::printf("folder: %d files, %d of them .mid; %d runs each, medians\n", Files, MidiFiles,
                Runs);
    std::printf("ls -f (baseline)              %8.2f ms\n", lsMedian);
    // Each ratio is median over the ls median: for example, 30 ms against 6 ms prints 5.00.
    std::printf("FileListBox::SetPath          %8.2f ms  ratio %.2f\n", setPathMedian,
                setPathMedian / lsMedian);
    std::printf("SetPath, laid out and painted %8.2f ms  ratio %.2f\n", shownMedian,
                shownMedian / lsMedian);
    std::printf("SetPath over a full list      %8.2f ms  ratio %.2f\n", Median(refill),
                Median(refill) / lsMedian);
    return 0;
}
