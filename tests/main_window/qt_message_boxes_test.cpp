/*
 * Drives QtMessageBoxes::ShowMessage under QtTest and inspects the box it opens. A zero-delay
 * timer fires inside the box's modal event loop, reads the active modal widget, records what it
 * shows and clicks OK so ShowMessage returns. Standard error is captured around each call, since
 * the cause given as details is expected there as well. A second test loads the toolkit's Japanese
 * translation and checks the box's own buttons are translated.
 */
#include "main_window/qt_message_boxes.h"
#include "main_window/toolkit_japanese.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <iostream>
#include <unistd.h>

// QTest::addColumn and QFETCH need MessageIcon registered as a meta-type.
Q_DECLARE_METATYPE(MessageIcon)

namespace {

// What `work` writes to standard error, which is given back afterwards.
QByteArray WhatGoesToStandardError(const std::function<void()>& work) {
    // Text already buffered in stdio is flushed first, so it is not captured.
    std::fflush(stderr);
    std::FILE* capture = std::tmpfile();
    // Descriptor 2 is saved, then pointed at the temporary file, so whatever work writes to
    // standard error lands there.
    const int kept = ::dup(STDERR_FILENO);
    ::dup2(::fileno(capture), STDERR_FILENO);
    work();
    // Both streams are flushed before descriptor 2 is restored; otherwise buffered text would
    // reach the real standard error.
    std::cerr.flush();
    std::fflush(stderr);
    ::dup2(kept, STDERR_FILENO);
    ::close(kept);
    // The file was written through the descriptor, so rewinding reads it from the start; tmpfile
    // deletes it on fclose.
    std::rewind(capture);
    QByteArray written;
    char buffer[512];
    while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, capture)) {
        written.append(buffer, static_cast<qsizetype>(count));
    }
    std::fclose(capture);
    return written;
}

} // namespace

// What the user sees of a message: a modal box with the icon, caption and
// text asked for, and only an OK button; the cause, when there is one, in its
// details and on standard error.
class QtMessageBoxesTest : public QObject {
    Q_OBJECT

private slots:
    void showsAModalBoxWithOnlyOk_data() {
        QTest::addColumn<MessageIcon>("icon");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("details");
        // The expected icon is kept as an int and compared with the box's icon, converted to int
        // too.
        QTest::newRow("no icon") << MessageIcon::None << int(QMessageBox::NoIcon) << "Kestrova"
                                 << "";
        QTest::newRow("warning") << MessageIcon::Warning << int(QMessageBox::Warning) << "Kestrova"
                                 << "";
        QTest::newRow("critical") << MessageIcon::Critical << int(QMessageBox::Critical) << "エラー"
                                  << "";
        QTest::newRow("critical, with the cause")
            << MessageIcon::Critical << int(QMessageBox::Critical) << "エラー"
            << "no audio output could be opened (pulseaudio: Connection refused)";
    }
    void showsAModalBoxWithOnlyOk() {
        QFETCH(MessageIcon, icon);
        QFETCH(int, shown);
        QFETCH(QString, caption);
        QFETCH(QString, details);
        // The markup lets the PlainText check show that the text is not rendered as rich text.
        const QString text = "みゅーじっく・せぐめんとが作成できない！ <b>not markup</b>";
        struct Seen {
            bool found = false;
            QString title, text, details;
            int icon = -1;
            QMessageBox::StandardButtons buttons;
            bool modal = false;
            Qt::TextFormat format = Qt::AutoText;
        } seen;
        // The timer fires in the event loop the modal box starts, so the box is already active; if
        // none is found, seen.found stays false and the test fails below.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                return;
            }
            seen = {true,
                    box->windowTitle(),
                    box->text(),
                    box->detailedText(),
                    int(box->icon()),
                    box->standardButtons(),
                    box->isModal(),
                    box->textFormat()};
            // Clicking OK ends the modal loop, letting ShowMessage return.
            box->button(QMessageBox::Ok)->click();
        });
        QtMessageBoxes boxes;
        const QByteArray standardError = WhatGoesToStandardError([&] {
            boxes.ShowMessage(icon, caption.toStdString(), text.toStdString(),
                              details.toStdString());
        });
        QVERIFY(seen.found);
        QCOMPARE(seen.title, caption);
        QCOMPARE(seen.text, text);
        QCOMPARE(seen.details, details);
        // Standard error gets exactly one prefixed line, and only when details are not empty.
        QCOMPARE(standardError,
                 details.isEmpty() ? QByteArray() : "kestrova: " + details.toUtf8() + "\n");
        QCOMPARE(seen.icon, shown);
        QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(seen.modal);
        QCOMPARE(seen.format, Qt::PlainText);
    }

    // Every word of a box is Japanese, the toolkit's own buttons too, whatever
    // the locale the tests run in.
    void theToolkitsOwnButtonsAreJapanese() {
        // Without the translation the test is skipped, not failed.
        if (!LoadToolkitJapanese()) {
            QSKIP("Qt's Japanese translation is missing: install qt6-translations-l10n");
        }
        QStringList buttons;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                return;
            }
            // Every button child is collected, including the one that shows the details, which
            // exists because details are given.
            for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
                buttons << button->text();
            }
            box->button(QMessageBox::Ok)->click();
        });
        QtMessageBoxes boxes;
        WhatGoesToStandardError([&] {
            boxes.ShowMessage(MessageIcon::Critical, "Kestrova", "予期しないエラーが発生しました。",
                              "the cause, in English");
        });
        QVERIFY2(!buttons.isEmpty(), "no box was shown");
        for (const QString& text : buttons) {
            QVERIFY2(!text.contains("Details"), qPrintable("an English button: " + text));
        }
        // At least one button must carry the Japanese text checked here, and none may read
        // Details.
        QVERIFY2(buttons.join(' ').contains("詳細"), qPrintable(buttons.join(", ")));
    }
};

// QTEST_MAIN creates the QApplication the boxes need and runs each private slot as a test; the
// .moc include supplies the meta-object code for Q_OBJECT declared in this file.
QTEST_MAIN(QtMessageBoxesTest)
#include "qt_message_boxes_test.moc"
