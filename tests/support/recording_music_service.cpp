/*
 * Implements the recording music system: every object the root creates derives from both its
 * MusicService interface and Recorded. Recorded holds the one Journal shared by the service, its
 * root factory and every object made from them. Each call is appended to the journal before the
 * failing set is checked, so a call told to fail still shows in the log and then throws. Settings
 * a test makes through RecordingMusicService, such as lost output, refused paths or a held set-up,
 * reach every object at once because they live in that journal.
 */
#include "recording_music_service.h"

#include <utility>

namespace {

using Journal = RecordingMusicService::Journal;

// Every recording object shares the journal and knows its own name, so the
// calls read as a sentence and releases are logged too.
class Recorded {
public:
    // journal_ is declared before name_, so it has already been moved in when name_ is built from
    // it; swapping the two members would name through an empty pointer.
    Recorded(std::shared_ptr<Journal> journal, const std::string& kind)
        : journal_(std::move(journal)), name_(journal_->Name(kind)) {}
    // Each release is logged as "~" and the name, in the order the shared pointers let go.
    ~Recorded() { journal_->calls.push_back("~" + name_); }
    Recorded(const Recorded&) = delete;
    Recorded& operator=(const Recorded&) = delete;

    const std::string& Name() const { return name_; }

protected:
    void Record(const std::string& operation, const std::string& arguments = {}) {
        journal_->Record(name_, operation, arguments);
    }
    const std::shared_ptr<Journal>& journal() const { return journal_; }

private:
    std::shared_ptr<Journal> journal_;
    std::string name_;
};

// Names an argument the way the journal does: "none" for a null pointer, "foreign" for an object
// that is not one of these recording classes.
template <typename T> std::string NameOf(const std::shared_ptr<T>& object) {
    if (!object) {
        return "none";
    }
    // A cross-cast from the interface base to its sibling base Recorded, which succeeds only for
    // objects made here.
    auto* recorded = dynamic_cast<const Recorded*>(object.get());
    return recorded ? recorded->Name() : "foreign";
}

class RecordingSoundDevice : public MusicService::SoundDevice, public Recorded {
public:
    explicit RecordingSoundDevice(std::shared_ptr<Journal> j) : Recorded(std::move(j), "device") {}
    void SetCooperativeLevel(MusicService::WindowHandle window, std::int32_t level) override {
        Record("SetCooperativeLevel", std::to_string(window) + ", " + std::to_string(level));
    }
    // Asked on a timer, so answered and not written down.
    bool OutputLost() override { return journal()->outputLost; }
    void ReopenOutput() override {
        Record("ReopenOutput");
        // The call is recorded before the flag is cleared, so when ReopenOutput is told to fail,
        // the throw leaves the output lost and OutputLost still answers true.
        journal()->outputLost = false;
    }
    // Only let the output sleep: counted, not written down, so that the calls
    // show what plays. Wake can be told to fail as the others can.
    void Rest() override { ++journal()->rests; }
    void Wake() override {
        ++journal()->wakes;
        // The wake is counted even when it then fails.
        if (journal()->failing.contains("Wake")) {
            throw MusicService::Error("Wake failed");
        }
    }
    // Waiting for the output, as PLAY does before it plays: not written down
    // either, but it can be told to fail.
    void AwaitOutput(std::chrono::milliseconds) override {
        if (journal()->failing.contains("AwaitOutput")) {
            throw MusicService::Error("AwaitOutput failed");
        }
    }
};

class RecordingSegmentState : public MusicService::SegmentState, public Recorded {
public:
    explicit RecordingSegmentState(std::shared_ptr<Journal> j) : Recorded(std::move(j), "state") {}
};

class RecordingSegment : public MusicService::Segment, public Recorded {
public:
    explicit RecordingSegment(std::shared_ptr<Journal> j) : Recorded(std::move(j), "segment") {}
    void SetStandardMidiFile() override { Record("SetStandardMidiFile"); }
    void Download(const std::shared_ptr<MusicService::Performance>& performance) override {
        Record("Download", NameOf(performance));
        // Download is logged first, and then fails with SetUpError once EndSetUp has named a
        // failure; an empty setUpFailure lets downloads succeed.
        if (!journal()->setUpFailure.empty()) {
            throw MusicService::SetUpError(journal()->setUpFailure);
        }
    }
    void SetRepeats(std::int32_t repeats) override {
        Record("SetRepeats", std::to_string(repeats));
    }
    void SetStartPoint(std::int32_t tick) override {
        Record("SetStartPoint", std::to_string(tick));
    }
    void Unload(const std::shared_ptr<MusicService::Performance>& performance) override {
        Record("Unload", NameOf(performance));
    }
    std::chrono::microseconds Length() const override { return journal()->songLength; }
};

class RecordingPerformance : public MusicService::Performance, public Recorded {
public:
    explicit RecordingPerformance(std::shared_ptr<Journal> j)
        : Recorded(std::move(j), "performance") {}
    void InitPerformance(const std::shared_ptr<MusicService::SoundDevice>& device,
                         MusicService::WindowHandle window) override {
        Record("InitPerformance", NameOf(device) + ", " + std::to_string(window));
    }
    void SetPort(std::int32_t port, std::int32_t groups) override {
        Record("SetPort", std::to_string(port) + ", " + std::to_string(groups));
    }
    std::shared_ptr<MusicService::SegmentState>
    PlaySegment(const std::shared_ptr<MusicService::Segment>& segment, std::int32_t flags,
                std::int32_t startTime) override {
        Record("PlaySegment",
               NameOf(segment) + ", " + std::to_string(flags) + ", " + std::to_string(startTime));
        // Each play makes a fresh state, so the first is state1, the next state2.
        return std::make_shared<RecordingSegmentState>(journal());
    }
    void StopSegment(const std::shared_ptr<MusicService::Segment>& segment,
                     const std::shared_ptr<MusicService::SegmentState>& state,
                     std::int32_t stopTime, std::int32_t flags) override {
        Record("StopSegment", NameOf(segment) + ", " + NameOf(state) + ", " +
                                  std::to_string(stopTime) + ", " + std::to_string(flags));
    }
    void CloseDown() override { Record("CloseDown"); }
    std::optional<MusicService::PlayPosition>
    PositionOf(const std::shared_ptr<MusicService::SegmentState>& state) const override {
        // Any non-null state gets the one position the test set; a null state gets none.
        return state ? std::optional(journal()->position) : std::nullopt;
    }
    void SetMasterVolume(std::int32_t volume) override {
        Record("SetMasterVolume", std::to_string(volume));
    }
    // Ends at once, unless the test ends it (RecordingMusicService::EndSetUp).
    void WhenSetUp(std::function<void(const std::string& failure)> ended) override {
        // The callback waits in the journal for EndSetUp. Only one is held, so a second
        // performance set up before then replaces the first one's callback. Otherwise the callback
        // is called at once with an empty failure, meaning success.
        if (journal()->setUpGoesOn) {
            journal()->setUpEnded = std::move(ended);
        } else {
            ended({});
        }
    }
};

class RecordingLoader : public MusicService::Loader, public Recorded {
public:
    explicit RecordingLoader(std::shared_ptr<Journal> j) : Recorded(std::move(j), "loader") {}
    void SetSearchDirectory(const std::string& directory) override {
        Record("SetSearchDirectory", directory);
    }
    std::shared_ptr<MusicService::Segment> LoadSegment(const std::string& path) override {
        Record("LoadSegment", path);
        // The load is logged before the refusal, so refused paths appear in the calls too.
        if (journal()->refusedPaths.contains(path)) {
            throw MusicService::Error("not a Standard MIDI File: " + path);
        }
        return std::make_shared<RecordingSegment>(journal());
    }
    void Prefetch(const std::string& path,
                  const std::shared_ptr<MusicService::Performance>&) override {
        Record("Prefetch", path);
    }
};

class RecordingRoot : public MusicService::Root, public Recorded {
public:
    explicit RecordingRoot(std::shared_ptr<Journal> j) : Recorded(std::move(j), "root") {}
    std::shared_ptr<MusicService::SoundDevice>
    CreateSoundDevice(const std::string& deviceId) override {
        // Quoted so that an empty device id still shows, as "".
        Record("CreateSoundDevice", "\"" + deviceId + "\"");
        return std::make_shared<RecordingSoundDevice>(journal());
    }
    std::shared_ptr<MusicService::Performance> CreatePerformance() override {
        Record("CreatePerformance");
        return std::make_shared<RecordingPerformance>(journal());
    }
    std::shared_ptr<MusicService::Loader> CreateLoader() override {
        Record("CreateLoader");
        return std::make_shared<RecordingLoader>(journal());
    }
};

} // namespace

void Journal::Record(const std::string& object, const std::string& operation,
                     const std::string& arguments) {
    calls.push_back(object + "." + operation + "(" + arguments + ")");
    if (failing.contains(operation)) {
        throw MusicService::Error(operation + " failed");
    }
}

std::string Journal::Name(const std::string& kind) {
    // Numbers start at 1 for each kind and never restart: the first performance is performance1
    // and the second is performance2, even after TakeCalls.
    return kind + std::to_string(++counts[kind]);
}

RecordingMusicService::RecordingMusicService() : journal_(std::make_shared<Journal>()) {}

Dx7DSndSupport::RootFactory RecordingMusicService::RootFactory() {
    // The lambda holds a copy of the shared pointer, so the factory and every object it makes keep
    // the journal alive after the service is gone.
    return [journal = journal_]() -> std::shared_ptr<MusicService::Root> {
        // Logged directly because no object exists yet to name; this failure is set with the name
        // "CreateRoot".
        journal->calls.push_back("CreateRoot()");
        if (journal->failing.contains("CreateRoot")) {
            throw MusicService::Error("CreateRoot failed");
        }
        return std::make_shared<RecordingRoot>(journal);
    };
}

std::vector<std::string> RecordingMusicService::TakeCalls() {
    // Hands back the calls so far and leaves the log empty for the next step.
    return std::exchange(journal_->calls, {});
}
