#pragma once

#include <string>

enum class MessageIcon { None, Warning, Critical };

// How the sound module reaches the user: a modal box with an OK button.
// The window provides the real one; tests record what would be shown.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Returns once the user has dismissed the box. Texts are UTF-8: the text in
    // the user's words, and the details, the technical cause in English for
    // whoever asks, or "" when there is none.
    virtual void ShowMessage(MessageIcon icon, const std::string& caption, const std::string& text,
                             const std::string& details) = 0;
    void ShowMessage(MessageIcon icon, const std::string& caption, const std::string& text) {
        ShowMessage(icon, caption, text, {});
    }
};

// For the programs that have no window: each message one line on standard
// error, "PROGRAM: caption: text", its details after it in parentheses.
class StandardErrorMessages : public MessageBoxes {
public:
    explicit StandardErrorMessages(std::string program) : program_(std::move(program)) {}
    using MessageBoxes::ShowMessage;
    void ShowMessage(MessageIcon icon, const std::string& caption, const std::string& text,
                     const std::string& details) override;

private:
    std::string program_;
};
