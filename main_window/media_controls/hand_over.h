#pragma once

#include <QByteArray>

// Asks the Kestrova window already running in the desktop's session to open the path, as the
// desktop's own OpenUri would: it plays a file, and moves its lists to a folder. True when one
// took it. False without a session bus, without such a window, or when it does not answer
// within a moment: the caller then opens a window itself.
bool HandOverToRunningWindow(const QByteArray& path);

// Brings that window forward. False as above.
bool RaiseRunningWindow();
