#pragma once

#include "sound/message_boxes.h"

#include <functional>

// The caption of the window's critical messages.
inline constexpr const char* ErrorCaption = "エラー";

// Runs one event handler so that no error escapes into the event loop: a
// failure of the music system (or anything else thrown) puts the pointer back
// and is shown to the user in one critical box. Returns false when it caught one.
bool RunGuarded(const std::function<void()>& handler, MessageBoxes& messages);
