#include "UploadDBForm.h"
#include "UploadProgressForm.h"

#include "ScriptedMessageService.h"
#include "SupportServers.h"
#include "TempFolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QColor base(QWidget* w) {
    return w->palette().color(QPalette::Base);
}

bool tinted(QWidget* w) {
    return base(w) == UploadDBForm::invalidColour();
}

void type(QWidget* w, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->clear();
    else
        static_cast<QPlainTextEdit*>(w)->clear();
    QTest::keyClicks(w, text);
}

} // namespace

TEST(UploadDetailsDialog, UploadWaitsForEveryRequiredFieldAndTintsTheInvalidOnes) {
    UploadDBForm form;
    form.setApplicationName(QStringLiteral("Grocelle"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Upload your database to Quillmoor"));
    EXPECT_EQ(form.SoftwareEdit->text(), QStringLiteral("Grocelle"));
    EXPECT_TRUE(form.SoftwareEdit->isReadOnly());
    EXPECT_TRUE(form.UploadBtn->isDefault());
    EXPECT_EQ(form.UploadBtn->text(), QStringLiteral("&Upload"));
    EXPECT_EQ(form.CancelBtn->text(), QStringLiteral("&Cancel"));
    EXPECT_EQ(UploadDBForm::invalidColour(), QColor(253, 238, 244));
    for (QWidget* field : {static_cast<QWidget*>(form.UsernameEdit), static_cast<QWidget*>(form.Email1Edit),
                           static_cast<QWidget*>(form.Email2Edit), static_cast<QWidget*>(form.DescMemo)})
        EXPECT_TRUE(tinted(field)) << field->objectName().toStdString();
    EXPECT_FALSE(tinted(form.SoftwareEdit));
    EXPECT_FALSE(form.UploadBtn->isEnabled());

    type(form.UsernameEdit, QStringLiteral("Ann"));
    EXPECT_FALSE(tinted(form.UsernameEdit));
    EXPECT_EQ(base(form.UsernameEdit), QApplication::palette().color(QPalette::Base));

    // The two addresses are tinted together; case and blanks at the ends do not matter.
    type(form.Email1Edit, QStringLiteral(" Ann@Example.org"));
    EXPECT_TRUE(tinted(form.Email1Edit));
    type(form.Email2Edit, QStringLiteral("ann@example.ORG "));
    EXPECT_FALSE(tinted(form.Email1Edit));
    EXPECT_FALSE(tinted(form.Email2Edit));
    EXPECT_FALSE(form.UploadBtn->isEnabled()) << "the description is still missing";

    type(form.DescMemo, QStringLiteral("Prices vanish"));
    EXPECT_FALSE(tinted(form.DescMemo));
    EXPECT_TRUE(form.UploadBtn->isEnabled());

    // Equal, but no address.
    type(form.Email1Edit, QStringLiteral("ann"));
    type(form.Email2Edit, QStringLiteral("ann"));
    EXPECT_TRUE(tinted(form.Email1Edit));
    EXPECT_TRUE(tinted(form.Email2Edit));
    EXPECT_FALSE(form.UploadBtn->isEnabled());

    type(form.Email1Edit, QStringLiteral("ann@x"));
    type(form.Email2Edit, QStringLiteral("ann@x"));
    type(form.UsernameEdit, QStringLiteral("   "));
    EXPECT_TRUE(tinted(form.UsernameEdit));
    EXPECT_FALSE(form.UploadBtn->isEnabled());
}

TEST(UploadDetailsDialog, TheDetailsAreWhatWasTyped) {
    UploadDBForm form;
    form.setApplicationName(QStringLiteral("Grocelle"));
    type(form.UsernameEdit, QStringLiteral("Ann"));
    type(form.Email1Edit, QStringLiteral("a@b"));
    type(form.Email2Edit, QStringLiteral("A@B"));
    type(form.DescMemo, QStringLiteral("one"));
    QTest::keyClick(form.DescMemo, Qt::Key_Return);
    QTest::keyClicks(form.DescMemo, QStringLiteral("two"));
    const upload::UploadDetails d = form.details();
    EXPECT_EQ(d.name, QStringLiteral("Ann"));
    EXPECT_EQ(d.email, QStringLiteral("a@b"));
    EXPECT_EQ(d.application, QStringLiteral("Grocelle"));
    EXPECT_EQ(upload::infoText(d).right(12), QStringLiteral("\r\none\r\ntwo\r\n"));
}

namespace {

// The progress dialog on a real upload to the local servers; the dialog runs modally while the test's
// steps act on it from timers.
class ProgressDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(servers.started()) << servers.startError().toStdString();
        settings.databaseFolder = temp.sub(QStringLiteral("db"));
        settings.documentsFolder = temp.sub(QStringLiteral("docs"));
        settings.infoFile = settings.documentsFolder + QStringLiteral("/Upload_Info.txt");
        settings.connectTimeout = 10;
        settings.stallTimeout = 20;
        write(settings.infoFile, "info\r\n");
        write(settings.databaseFolder + QStringLiteral("/Items.dat"), QByteArray(2000, 'i'));
        const QString name =
            QString::fromStdString(::testing::UnitTest::GetInstance()->current_test_info()->name());
        settings.endpoints.ftpFolderUrl = servers.freshFolder(name);
        settings.endpoints.notifyPrefix = servers.otherNameNotify();
        settings.endpoints.supportEmail = QStringLiteral("help@quillmoor.example");
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A database that takes seconds to store on the slow server.
    void slowUpload() {
        QByteArray noise(512 * 1024, Qt::Uninitialized);
        QRandomGenerator(9).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        write(settings.databaseFolder + QStringLiteral("/Noise.dat"), noise);
        const QString name =
            QString::fromStdString(::testing::UnitTest::GetInstance()->current_test_info()->name());
        settings.endpoints.ftpFolderUrl = servers.freshFolder(name + QStringLiteral("Slow"), true);
    }
    // Runs the dialog; `step` is called once it is shown and must end it.
    int show(const std::function<void()>& step) {
        QTimer::singleShot(0, &form, [this, step] {
            EXPECT_TRUE(QTest::qWaitFor([this] { return form.isVisible(); }, 2000));
            step();
            if (form.isVisible()) {
                ADD_FAILURE() << "the step left the dialog open";
                form.AbortBtn->click();
                if (!QTest::qWaitFor([this] { return !form.isVisible(); }, 5000))
                    form.done(QDialog::Rejected);
            }
        });
        return form.ShowProgressForm(settings);
    }
    bool logHas(const QString& text) const { return form.Memo1->toPlainText().contains(text); }
    QTextBlock line(const QString& text) const {
        for (QTextBlock b = form.Memo1->document()->begin(); b.isValid(); b = b.next())
            if (b.text() == text)
                return b;
        return {};
    }
    static QTextCharFormat format(const QTextBlock& block) { return block.begin().fragment().charFormat(); }
    bool waitForClose(int ms) {
        return QTest::qWaitFor(
            [this] { return form.AbortBtn->text() == QStringLiteral("&Close") && !form.isWorking(); }, ms);
    }
    QStringList leftInDocuments() const { return QDir(settings.documentsFolder).entryList(QDir::Files); }

    SupportServers& servers = SupportServers::instance();
    TempFolder temp;
    upload::UploadJob::Settings settings;
    UploadProgressForm form;
};

} // namespace

TEST_F(ProgressDialog, TheLogShowsErrorsInDarkRedAndEndsWithTheBoldGreenDoneLine) {
    bool aborting = true;
    show([&] {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Upload progress"));
        aborting = form.AbortBtn->text() == QStringLiteral("&Abort");
        ASSERT_TRUE(waitForClose(10000)) << form.Memo1->toPlainText().toStdString();
        QTest::mouseClick(form.AbortBtn, Qt::LeftButton);
    });
    EXPECT_TRUE(aborting) << "the button starts as \"&Abort\"";
    const QTextBlock first = form.Memo1->document()->firstBlock();
    EXPECT_EQ(first.text(), QStringLiteral(" Compressing contents of:"));
    EXPECT_EQ(format(first).foreground().color(), QColor(0, 0, 0));
    EXPECT_NE(format(first).fontWeight(), QFont::Bold);

    const QTextBlock notify = line(QStringLiteral(" ### Unable to notify Quillmoor of your upload."));
    ASSERT_TRUE(notify.isValid()) << form.Memo1->toPlainText().toStdString();
    EXPECT_EQ(format(notify).foreground().color(), QColor(128, 0, 0));
    EXPECT_TRUE(line(QStringLiteral(" ### Please email help@quillmoor.example")).isValid());

    const QTextBlock done = form.Memo1->document()->lastBlock();
    EXPECT_EQ(done.text(), QStringLiteral(" ==== DONE ===="));
    EXPECT_EQ(format(done).foreground().color(), QColor(0, 128, 0));
    EXPECT_EQ(format(done).fontWeight(), QFont::Bold);
    EXPECT_EQ(done.previous().text(), QStringLiteral(" "));
    EXPECT_EQ(form.Gauge1->value(), form.Gauge1->maximum());
    EXPECT_EQ(leftInDocuments(), QStringList{QStringLiteral("Upload_Info.txt")});
}

TEST_F(ProgressDialog, AbortWhileStoringStopsAtOnceAndTheButtonThenCloses) {
    slowUpload();
    show([&] {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return form.Gauge1->value() > 0 && logHas(QStringLiteral("Uploading file (")); }, 10000));
        EXPECT_FALSE(form.Memo1->hasFocus());
        // A click into the log puts the focus back on the button.
        QTest::mouseClick(form.Memo1->viewport(), Qt::LeftButton);
        EXPECT_TRUE(form.AbortBtn->hasFocus() || !form.isActiveWindow());
        QTest::mouseClick(form.AbortBtn, Qt::LeftButton);
        EXPECT_TRUE(waitForClose(1000)) << "the abort took too long";
        EXPECT_TRUE(form.isVisible()) << "Abort does not close the window";
        QTest::mouseClick(form.AbortBtn, Qt::LeftButton);
    });
    const QTextBlock aborted = line(QStringLiteral(" ### Upload aborted by user."));
    ASSERT_TRUE(aborted.isValid()) << form.Memo1->toPlainText().toStdString();
    EXPECT_EQ(format(aborted).foreground().color(), QColor(128, 0, 0));
    EXPECT_FALSE(logHas(QStringLiteral("DONE")));
    EXPECT_EQ(leftInDocuments(), QStringList{QStringLiteral("Upload_Info.txt")});
}

TEST_F(ProgressDialog, ClosingTheWindowDuringTheTransferAbortsIt) {
    slowUpload();
    show([&] {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return form.Gauge1->value() > 0 && logHas(QStringLiteral("Uploading file (")); }, 10000));
        form.close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 1000)) << "still open";
    });
    EXPECT_TRUE(logHas(QStringLiteral(" ### Upload aborted by user.")))
        << form.Memo1->toPlainText().toStdString();
    EXPECT_FALSE(form.isWorking());
    EXPECT_EQ(leftInDocuments(), QStringList{QStringLiteral("Upload_Info.txt")});
}

TEST_F(ProgressDialog, ClosingWhileNotifyingSaysTheNotificationWasNotSent) {
    settings.endpoints.notifyPrefix = servers.slowNotify();
    ScriptedMessageService messages;
    show([&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return logHas(QStringLiteral("Notifying Quillmoor...")); }, 10000));
        EXPECT_EQ(form.AbortBtn->text(), QStringLiteral("&Close"));
        QTest::mouseClick(form.AbortBtn, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 3000)) << "the notification held it";
    });
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.calls()[0].kind, ui::MessageKind::Warning);
    const QString text = messages.lastText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Your data was uploaded as User_"))) << text.toStdString();
    EXPECT_TRUE(
        text.endsWith(QStringLiteral(".zip, but the window was closed before Quillmoor was notified of "
                                     "it.\r\nPlease email help@quillmoor.example and name the file.")))
        << text.toStdString();
    EXPECT_TRUE(logHas(QStringLiteral(" ### The notification was stopped before Quillmoor answered; it was "
                                      "not sent.")));
}

TEST_F(ProgressDialog, EachShowingStartsAfreshWithAnEmptyLog) {
    settings.endpoints.ftpFolderUrl =
        QStringLiteral("ftp://grocelle:secret@127.0.0.1:%1/").arg(SupportServers::closedPort());
    for (int run = 0; run < 2; ++run) {
        show([&] {
            ASSERT_TRUE(waitForClose(10000));
            QTest::mouseClick(form.AbortBtn, Qt::LeftButton);
        });
        EXPECT_EQ(form.Memo1->document()->firstBlock().text(), QStringLiteral(" Compressing contents of:"));
        EXPECT_EQ(form.Memo1->toPlainText().count(QStringLiteral("Unable to connect")), 1);
        EXPECT_TRUE(logHas(QStringLiteral(" ### The server may be down temporarily")));
    }
}
