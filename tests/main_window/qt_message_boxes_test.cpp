#include "main_window/qt_message_boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

Q_DECLARE_METATYPE(MessageIcon)

// What the user sees of a message: a modal box with the icon, caption and
// text asked for, and only an OK button.
class QtMessageBoxesTest : public QObject {
    Q_OBJECT

private slots:
    void showsAModalBoxWithOnlyOk_data() {
        QTest::addColumn<MessageIcon>("icon");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("caption");
        QTest::newRow("no icon") << MessageIcon::None << int(QMessageBox::NoIcon) << "Kestrova";
        QTest::newRow("warning") << MessageIcon::Warning << int(QMessageBox::Warning) << "Kestrova";
        QTest::newRow("critical") << MessageIcon::Critical << int(QMessageBox::Critical)
                                  << "エラー";
    }
    void showsAModalBoxWithOnlyOk() {
        QFETCH(MessageIcon, icon);
        QFETCH(int, shown);
        QFETCH(QString, caption);
        const QString text = "みゅーじっく・せぐめんとが作成できない！ <b>not markup</b>";
        struct Seen {
            bool found = false;
            QString title, text;
            int icon = -1;
            QMessageBox::StandardButtons buttons;
            bool modal = false;
            Qt::TextFormat format = Qt::AutoText;
        } seen;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                return;
            }
            seen = {true,
                    box->windowTitle(),
                    box->text(),
                    int(box->icon()),
                    box->standardButtons(),
                    box->isModal(),
                    box->textFormat()};
            box->button(QMessageBox::Ok)->click();
        });
        QtMessageBoxes boxes;
        boxes.ShowMessage(icon, caption.toStdString(), text.toStdString());
        QVERIFY(seen.found);
        QCOMPARE(seen.title, caption);
        QCOMPARE(seen.text, text);
        QCOMPARE(seen.icon, shown);
        QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(seen.modal);
        QCOMPARE(seen.format, Qt::PlainText);
    }
};

QTEST_MAIN(QtMessageBoxesTest)
#include "qt_message_boxes_test.moc"
