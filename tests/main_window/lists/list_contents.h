#pragma once

// What the list widgets' tests read back from a list, and how long they let it read.

#include <QListWidget>
#include <QStringList>
#include <chrono>

// A busy machine must not turn a quick local folder into a slow one.
inline constexpr std::chrono::seconds AmplePatience{10};

inline QStringList Shown(const QListWidget& list) {
    QStringList texts;
    for (int row = 0; row < list.count(); ++row) {
        texts.append(list.item(row)->text());
    }
    return texts;
}
