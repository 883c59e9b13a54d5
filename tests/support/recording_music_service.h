#pragma once

// A music system that plays nothing and writes down every call, in order, as
// "object.Operation(arguments)". Objects are named by kind and number
// (root1, device1, performance1, loader1, segment1, state1); a released
// object is logged as "~name". Any operation can be told to fail.

#include "sound/dx7_dsnd_support.h"
#include "sound/music_service.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class RecordingMusicService {
public:
    struct Journal {
        std::vector<std::string> calls;
        std::set<std::string>
            failing; // operation names, e.g. "SetPort"; "CreateRoot" for the factory
        std::set<std::string> refusedPaths;
        std::map<std::string, int> counts;
        bool outputLost = false;  // what every device's OutputLost answers
        bool setUpGoesOn = false; // a performance's set-up ends only at EndSetUp
        std::function<void(const std::string& failure)> setUpEnded;
        std::string setUpFailure; // once set, every download throws MusicService::SetUpError
        int rests = 0;            // how often a device was let rest, and woken
        int wakes = 0;
        // What every segment's Length and a playing state's position answer:
        // reads, not written down.
        std::chrono::microseconds songLength{0};
        MusicService::PlayPosition position;

        // Records the call, then throws MusicService::Error if the operation should fail.
        void Record(const std::string& object, const std::string& operation,
                    const std::string& arguments);
        std::string Name(const std::string& kind);
    };

    RecordingMusicService();

    Dx7DSndSupport::RootFactory RootFactory();

    // Makes every later call of this operation fail ("CreateRoot" fails the factory).
    void Fail(const std::string& operation) { journal_->failing.insert(operation); }
    void Succeed(const std::string& operation) { journal_->failing.erase(operation); }
    void Refuse(const std::string& path) { journal_->refusedPaths.insert(path); }
    // The output goes, as when the sound server ends; a device's ReopenOutput brings it back.
    void LoseOutput() { journal_->outputLost = true; }
    // A performance's set-up goes on after InitPerformance, until EndSetUp ends
    // it: with "" as a success, else with why it failed, and then every
    // download fails for that reason, as it does on a SoundFont broken inside.
    void SetUpGoesOn() { journal_->setUpGoesOn = true; }
    void EndSetUp(const std::string& failure) {
        journal_->setUpFailure = failure;
        if (auto ended = std::exchange(journal_->setUpEnded, {}))
            ended(failure);
    }

    void SetSongLength(std::chrono::microseconds length) { journal_->songLength = length; }
    void SetPosition(MusicService::PlayPosition position) { journal_->position = position; }

    const std::vector<std::string>& Calls() const { return journal_->calls; }
    int Rests() const { return journal_->rests; }
    int Wakes() const { return journal_->wakes; }
    // Returns what was recorded since the last call of TakeCalls.
    std::vector<std::string> TakeCalls();

private:
    std::shared_ptr<Journal> journal_;
};

class RecordingMessageBoxes : public MessageBoxes {
public:
    struct Shown {
        MessageIcon icon;
        std::string caption;
        std::string text;
        std::string details = {}; // the cause, when the box tells one
        bool operator==(const Shown&) const = default;
    };
    using MessageBoxes::ShowMessage;
    void ShowMessage(MessageIcon icon, const std::string& caption, const std::string& text,
                     const std::string& details) override {
        shown.push_back({icon, caption, text, details});
    }
    std::vector<Shown> shown;
};
