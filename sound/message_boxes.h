#pragma once

#include <string>

enum class MessageIcon { None, Warning, Critical };

// How the sound module reaches the user: a modal box with an OK button.
// The window provides the real one; tests record what would be shown.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Returns once the user has dismissed the box. Texts are UTF-8.
    virtual void ShowMessage(MessageIcon icon, const std::string& caption,
                             const std::string& text) = 0;
};
