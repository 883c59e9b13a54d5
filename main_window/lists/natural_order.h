#pragma once

#include <QStringView>

// Orders names as a person reads them: case makes no difference and a run of digits counts as
// its number, so "Track2.mid" comes before "track10.mid". Names that differ only in case or in
// leading zeros still get a fixed order. Negative, zero or positive, like strcmp.
int CompareNaturally(QStringView a, QStringView b);
