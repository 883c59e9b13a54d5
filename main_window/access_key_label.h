#pragma once

#include <QLabel>
#include <QString>

// A label whose access key (the letter after '&') gives the focus to the next
// control after it in the tab order that can take it, skipping labels and
// disabled controls and wrapping round to the first.
class AccessKeyLabel : public QLabel {
    Q_OBJECT
public:
    explicit AccessKeyLabel(const QString& text, QWidget* parent = nullptr);

    // Names the control for screen readers by the label's text and access key. Where the key
    // moves the focus stays as NextFocusable() says.
    void Describes(QWidget* control);

    // The control the access key would focus now, or nullptr when none can take it.
    QWidget* NextFocusable() const;

protected:
    bool event(QEvent* event) override;
};
