#pragma once

#include "sound/message_boxes.h"

#include <functional>

// The caption of the window's critical messages.
inline constexpr const char* ErrorCaption = "エラー";

// What the box says of a failure that has no words of its own.
inline constexpr const char* UnexpectedError = "予期しないエラーが発生しました。";

// Runs one event handler so that no error escapes into the event loop: a
// failure of the music system (or anything else thrown) puts the pointer back
// and is shown to the user in one critical box, in their words, with the
// technical cause in its details. Returns false when it caught one.
bool RunGuarded(const std::function<void()>& handler, MessageBoxes& messages);

// Every busy pointer taken back.
void RestoreDefaultPointer();
