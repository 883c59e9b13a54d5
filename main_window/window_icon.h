#pragma once

#include <QIcon>

// The program's icon, a white disc bearing a grey eighth note: the 16 x 16
// pixel drawing plus its larger renderings.
QIcon KestrovaIcon();
