#include "UploadJob.h"

#include "SupportServers.h"
#include "TempFolder.h"
#include "ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

using upload::UploadJob;

namespace {

const QDateTime kNow(QDate(2000, 1, 1), QTime(0, 0, 59));
const QString kArchive = QStringLiteral("User_36526_59.zip");

void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// One upload run on the test's thread against the local servers, with everything it logged.
class Upload : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(servers.started()) << servers.startError().toStdString();
        settings.databaseFolder = temp.sub(QStringLiteral("db"));
        settings.documentsFolder = temp.sub(QStringLiteral("docs"));
        settings.infoFile = settings.documentsFolder + QStringLiteral("/Upload_Info.txt");
        settings.connectTimeout = 10;
        settings.stallTimeout = 20;
        write(settings.infoFile, "**** Quillmoor FTP upload ****\r\n");
        write(settings.databaseFolder + QStringLiteral("/Items.dat"), QByteArray(3000, 'i'));
        write(settings.databaseFolder + QStringLiteral("/Items.idx"), "definition");
        folder = QString::fromStdString(::testing::UnitTest::GetInstance()->current_test_info()->name());
        settings.endpoints.ftpFolderUrl = servers.freshFolder(folder);
        settings.endpoints.notifyPrefix = servers.confirmingNotify();
        settings.endpoints.supportEmail = QStringLiteral("help@quillmoor.example");
    }

    void run(const std::function<void(UploadJob&, qint64, qint64)>& onProgress = {}) {
        UploadJob job(settings, [] { return kNow; });
        QObject::connect(&job, &UploadJob::logged, [this](const QString& text, UploadJob::LineKind kind) {
            lines << text;
            kinds << kind;
        });
        QObject::connect(&job, &UploadJob::uploadEnded, [this] { endedAt = lines.size(); });
        if (onProgress)
            QObject::connect(&job, &UploadJob::progressed, [&job, onProgress](qint64 value, qint64 maximum) {
                onProgress(job, value, maximum);
            });
        job.run();
        remoteName = job.remoteName();
    }

    // Lines in this order (each given whole, or by its start when it ends in "("), others between them.
    void expectInOrder(const QStringList& wanted) {
        qsizetype at = 0;
        for (const QString& w : wanted) {
            qsizetype found = -1;
            for (qsizetype i = at; i < lines.size() && found < 0; ++i)
                if (lines.at(i) == w || (w.endsWith(QLatin1Char('(')) && lines.at(i).startsWith(w)))
                    found = i;
            ASSERT_GE(found, 0) << "missing or out of order: \"" << w.toStdString() << "\"\nlog:\n"
                                << lines.join(QLatin1Char('\n')).toStdString();
            at = found + 1;
        }
    }
    QStringList errorLines() const {
        QStringList result;
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (kinds.at(i) == UploadJob::LineKind::Error)
                result << lines.at(i);
        return result;
    }
    QStringList onServer() const {
        return QDir(servers.folderOnDisk(folder)).entryList(QDir::Files, QDir::Name);
    }
    QStringList leftInDocuments() const { return QDir(settings.documentsFolder).entryList(QDir::Files); }

    SupportServers& servers = SupportServers::instance();
    TempFolder temp;
    UploadJob::Settings settings;
    QString folder;
    QStringList lines;
    QList<UploadJob::LineKind> kinds;
    qsizetype endedAt = -1;
    QString remoteName;
};

} // namespace

TEST_F(Upload, StoresUnderThePlainNameAndIsConfirmed) {
    run();
    const QString created =
        settings.documentsFolder + QLatin1Char('/') + kArchive + QStringLiteral(" created");
    expectInOrder({QStringLiteral(" Compressing contents of:"),
                   QLatin1Char(' ') + settings.databaseFolder + QLatin1Char('/'), QLatin1Char(' ') + created,
                   QStringLiteral(" "), QStringLiteral(" Resolving hostname 127.0.0.1."),
                   QStringLiteral(" Checking file name with server"), QStringLiteral(" Uploading file ("),
                   QStringLiteral(" Disconnected."), QStringLiteral(" Upload completed successfully"),
                   QStringLiteral(" "), QStringLiteral(" Notifying Quillmoor..."), QStringLiteral(" "),
                   QStringLiteral(" ==== DONE ====")});
    EXPECT_EQ(errorLines(), QStringList());
    EXPECT_EQ(kinds.last(), UploadJob::LineKind::Done);
    EXPECT_EQ(remoteName, kArchive);
    EXPECT_EQ(onServer(), QStringList{kArchive});
    EXPECT_EQ(leftInDocuments(), QStringList{QStringLiteral("Upload_Info.txt")}) << "the archive is removed";
    // The server's greeting is logged; transfers under way and done are not.
    EXPECT_TRUE(lines.filter(QStringLiteral(" 220")).size() >= 1)
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("Transfer complete"), Qt::CaseInsensitive).isEmpty());
    EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral("^ 1\\d\\d "))).isEmpty());
    // The upload was over before the notification began.
    EXPECT_LT(endedAt, lines.indexOf(QStringLiteral(" Notifying Quillmoor...")));

    // What arrived is the archive, entries in their order, stored byte for byte.
    ZipArchive zip;
    zip.open(servers.folderOnDisk(folder) + QLatin1Char('/') + kArchive);
    EXPECT_EQ(zip.entryNames(), (QStringList{QStringLiteral("Upload_Info.txt"), QStringLiteral("/Items.dat"),
                                             QStringLiteral("/Items.idx")}));
    const QString sizeLine = lines.filter(QStringLiteral(" Uploading file (")).value(0);
    const qint64 size = QFileInfo(servers.folderOnDisk(folder) + QLatin1Char('/') + kArchive).size();
    EXPECT_EQ(sizeLine,
              QStringLiteral(" Uploading file (") + upload::sizeText(size) + QStringLiteral(")..."));
}

TEST_F(Upload, TakesTheFirstNumberedNameTheServerDoesNotHave) {
    write(servers.folderOnDisk(folder) + QLatin1Char('/') + kArchive, "taken");
    write(servers.folderOnDisk(folder) + QStringLiteral("/User_36526_59_1.zip"), "taken too");
    run();
    EXPECT_EQ(remoteName, QStringLiteral("User_36526_59_2.zip"));
    EXPECT_EQ(onServer(), (QStringList{kArchive, QStringLiteral("User_36526_59_1.zip"),
                                       QStringLiteral("User_36526_59_2.zip")}));
    QFile first(servers.folderOnDisk(folder) + QLatin1Char('/') + kArchive);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), QByteArray("taken")) << "an existing file is never replaced";
    // The confirmation names the numbered file.
    EXPECT_EQ(errorLines(), QStringList());
}

TEST_F(Upload, TheSearchForAFreeNameEndsAfterItsLimit) {
    settings.nameCandidates = 3;
    for (const char* taken : {"User_36526_59.zip", "User_36526_59_1.zip", "User_36526_59_2.zip"})
        write(servers.folderOnDisk(folder) + QLatin1Char('/') + QString::fromLatin1(taken), "taken");
    run();
    EXPECT_EQ(errorLines(), QStringList{QStringLiteral(" ### The server already holds User_36526_59.zip to "
                                                       "User_36526_59_2.zip: no free file name was found "
                                                       "after 3 tries. Upload aborted.")});
    EXPECT_EQ(remoteName, QString());
    EXPECT_EQ(onServer().size(), 3) << "nothing stored";
    EXPECT_EQ(lines.filter(QStringLiteral("Notifying")), QStringList());
    EXPECT_EQ(leftInDocuments(), QStringList{QStringLiteral("Upload_Info.txt")});
    EXPECT_GE(endedAt, 0);
}

TEST_F(Upload, AStoreTheServerRefusesLogsItsReply) {
    settings.endpoints.ftpFolderUrl = servers.freshFolder(folder, false, QStringLiteral("readonly"));
    run();
    const QStringList errors = errorLines();
    ASSERT_EQ(errors.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral(" ### 550 "))) << errors.first().toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("Notifying")), QStringList());
    EXPECT_EQ(lines.filter(QStringLiteral("DONE")), QStringList());
    EXPECT_EQ(onServer(), QStringList());
    EXPECT_EQ(leftInDocuments(), QStringList{QStringLiteral("Upload_Info.txt")});
}

TEST_F(Upload, AServerThatIsDownMayBeDownTemporarily) {
    settings.endpoints.ftpFolderUrl =
        QStringLiteral("ftp://grocelle:secret@127.0.0.1:%1/").arg(SupportServers::closedPort());
    run();
    // The connection error's own words come between the two lines.
    const QStringList errors = errorLines();
    ASSERT_EQ(errors.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(errors.at(0), QStringLiteral(" ### Unable to connect to Quillmoor FTP server."));
    EXPECT_TRUE(errors.at(1).contains(QStringLiteral("onnect"))) << errors.at(1).toStdString();
    EXPECT_EQ(errors.at(2), QStringLiteral(" ### The server may be down temporarily or you may have "
                                           "no Internet connection."));
    EXPECT_EQ(lines.filter(QStringLiteral("Checking file name")), QStringList());
    EXPECT_EQ(leftInDocuments(), QStringList{QStringLiteral("Upload_Info.txt")});
    EXPECT_GE(endedAt, 0);
}

TEST_F(Upload, OtherNetworkErrorsGiveTheClientsOwnText) {
    // The HTTP server does not speak FTP: connected, but no FTP greeting.
    settings.endpoints.ftpFolderUrl =
        settings.endpoints.notifyPrefix.replace(QStringLiteral("http://"), QStringLiteral("ftp://"));
    settings.endpoints.ftpFolderUrl.chop(3); // without "ok/"
    settings.stallTimeout = 2;
    run();
    const QStringList errors = errorLines();
    ASSERT_EQ(errors.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(errors.at(0), QStringLiteral(" ### Unable to connect to Quillmoor FTP server."));
    EXPECT_NE(
        errors.at(1),
        QStringLiteral(" ### The server may be down temporarily or you may have no Internet connection."));
    EXPECT_GT(errors.at(1).size(), 6);
}

TEST_F(Upload, AbortWhilePackingStopsBeforeAnyConnection) {
    write(settings.databaseFolder + QStringLiteral("/Big.dat"), QByteArray(4 << 20, 'b'));
    run([](UploadJob& job, qint64, qint64) { job.abort(); });
    EXPECT_EQ(errorLines(), QStringList{QStringLiteral(" ### File compression aborted by user.")});
    EXPECT_EQ(lines.filter(QStringLiteral("created")), QStringList());
    EXPECT_EQ(lines.filter(QStringLiteral("Resolving")), QStringList());
    EXPECT_EQ(leftInDocuments(), QStringList{QStringLiteral("Upload_Info.txt")});
    EXPECT_GE(endedAt, 0) << "the button closes the window afterwards";
}

TEST_F(Upload, AbortWhileStoringDropsTheTransferAndTheArchive) {
    // Noise does not compress: about 256 kB at the slow server's 32 kB/s.
    QByteArray noise(256 * 1024, Qt::Uninitialized);
    QRandomGenerator(3).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    write(settings.databaseFolder + QStringLiteral("/Noise.dat"), noise);
    settings.endpoints.ftpFolderUrl = servers.freshFolder(folder, true);
    bool storing = false;
    run([&](UploadJob& job, qint64 value, qint64) {
        storing = storing || lines.filter(QStringLiteral(" Uploading file (")).size() == 1;
        if (storing && value > 0)
            job.abort();
    });
    EXPECT_EQ(errorLines(), QStringList{QStringLiteral(" ### Upload aborted by user.")})
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("completed")), QStringList());
    EXPECT_EQ(lines.filter(QStringLiteral("Notifying")), QStringList());
    EXPECT_EQ(leftInDocuments(), QStringList{QStringLiteral("Upload_Info.txt")});
}

TEST_F(Upload, AnAbortEndsAStalledTransferAtOnce) {
    QByteArray noise(512 * 1024, Qt::Uninitialized);
    QRandomGenerator(5).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    write(settings.databaseFolder + QStringLiteral("/Noise.dat"), noise);
    settings.endpoints.ftpFolderUrl = servers.freshFolder(folder, true);
    UploadJob job(settings, [] { return kNow; });
    QStringList logged;
    QObject::connect(&job, &UploadJob::logged, [&](const QString& text) { logged << text; });
    QThread worker;
    job.moveToThread(&worker);
    QObject::connect(&worker, &QThread::started, &job, &UploadJob::run);
    QObject::connect(&job, &UploadJob::finished, &worker, &QThread::quit, Qt::DirectConnection);
    worker.start();
    // Logged lines arrive on the worker's thread; the list is read once the worker ended.
    QThread::msleep(1500);
    job.abort();
    // The abort needs no progress from the server to take effect, unlike the client's own progress calls.
    EXPECT_TRUE(worker.wait(1000)) << "the transfer did not stop";
    worker.wait(30000);
    EXPECT_TRUE(logged.contains(QStringLiteral(" ### Upload aborted by user.")))
        << logged.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFile::exists(job.archivePath()));
}

TEST_F(Upload, AFailedNotificationLeavesOnlyTheDoneLine) {
    settings.endpoints.notifyPrefix = servers.failingNotify();
    run();
    const qsizetype notifying = lines.indexOf(QStringLiteral(" Notifying Quillmoor..."));
    ASSERT_GE(notifying, 0);
    EXPECT_EQ(lines.mid(notifying + 1),
              (QStringList{QStringLiteral(" "), QStringLiteral(" ==== DONE ====")}));
    EXPECT_EQ(errorLines(), QStringList());
}

TEST_F(Upload, AnAnswerForAnotherNameIsNoConfirmation) {
    settings.endpoints.notifyPrefix = servers.otherNameNotify();
    run();
    const qsizetype notifying = lines.indexOf(QStringLiteral(" Notifying Quillmoor..."));
    ASSERT_GE(notifying, 0);
    EXPECT_EQ(lines.mid(notifying + 1),
              (QStringList{QStringLiteral(" ### Unable to notify Quillmoor of your upload."),
                           QStringLiteral(" ### Please email help@quillmoor.example"), QStringLiteral(" "),
                           QStringLiteral(" ==== DONE ====")}));
}
