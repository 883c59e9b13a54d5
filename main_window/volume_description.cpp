/*
 * Keeps a volume bar's accessible description in step with its value, spoken as signed decibel
 * text.
 */
#include "volume_description.h"

#include <QScrollBar>

QString DecibelText(int hundredths) {
    // 1250 gives "+12.5 dB"; 0 gives "0.0 dB" with no sign, because only positive values get the
    // plus.
    const QString number = QString::number(hundredths / 100.0, 'f', 1);
    return (hundredths > 0 ? QStringLiteral("+") : QString()) + number + QStringLiteral(" dB");
}

void DescribeVolumeInDecibels(QScrollBar* bar) {
    bar->setAccessibleDescription(DecibelText(bar->value()));
    QObject::connect(bar, &QScrollBar::valueChanged, bar,
                     [bar](int value) { bar->setAccessibleDescription(DecibelText(value)); });
}
