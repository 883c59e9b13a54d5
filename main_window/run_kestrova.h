#pragma once

#include "sound/dx7_dsnd_support.h"
#include "sound/message_boxes.h"

#include <string>

// Tells the toolkit and the desktop who the program is, then loads the window, shows it and handles
// events until it unloads. Returns the program's exit status: 1 when the audio could not be set up
// (the window is then never shown), 0 after the user closed it.
//
// path is the command line's PATH, empty for none. The window starts in a folder's own or a file's
// folder, and plays a file once it is up; a file goes instead, when it can, to the window already
// running in the desktop's session, and then no window is loaded and the status is 0.
int RunKestrova(Dx7DSndSupport& sound, MessageBoxes& messages, const std::string& path = {});
