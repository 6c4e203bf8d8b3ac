#include "UploadText.h"

#include <QByteArray>
#include <QDate>
#include <QRegularExpression>

#include <cmath>

namespace upload {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The notification address is kept out of plain sight in the program file.
constexpr char kScrambledNotify[] =
    "aHR0cDovL3d3dy5xdWlsbG1vb3IuZXhhbXBsZS9zdXBwb3J0L3VwbG9hZGVkLnBocD9maWxlPQ==";
constexpr char kDefaultFtp[] = "ftp://grocelle-upload:Qm-7hTw2@ftp.quillmoor.example:21/incoming/";
constexpr char kSupportEmail[] = "support@quillmoor.example";

QStringList lines(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList result = text.split(breaks);
    // A break after the last line starts no further line.
    if (result.size() > 1 && result.last().isEmpty())
        result.removeLast();
    return result;
}

} // namespace

QString infoText(const UploadDetails& details) {
    QStringList out{QStringLiteral("**** Quillmoor FTP upload ****"),
                    QString(),
                    QStringLiteral("User: ") + details.name.trimmed(),
                    QStringLiteral("Email: ") + details.email.trimmed(),
                    QStringLiteral("Application: ") + details.application.trimmed(),
                    QString()};
    for (const QString& line : lines(details.description))
        out << line.trimmed();
    return out.join(kCrLf) + kCrLf;
}

Validation validate(const QString& name, const QString& email1, const QString& email2,
                    const QString& description) {
    Validation v;
    v.name = !name.trimmed().isEmpty();
    v.email = email1.contains(QLatin1Char('@')) && email2.contains(QLatin1Char('@')) &&
              email1.trimmed().toLower() == email2.trimmed().toLower();
    v.description = !description.trimmed().isEmpty();
    return v;
}

QString missingFolderMessage(const QString& folder) {
    const QString withSeparator = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return QStringLiteral("Folder \"") + withSeparator + QStringLiteral("\" does not exist.");
}

QString archiveName(const QDateTime& localTime) {
    const qint64 day = QDate(1899, 12, 30).daysTo(localTime.date());
    const int seconds = QTime(0, 0).secsTo(localTime.time());
    return QStringLiteral("User_%1_%2.zip").arg(day).arg(seconds);
}

QString candidateName(const QString& fileName, int n) {
    if (n <= 0)
        return fileName;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? fileName : fileName.left(dot);
    const QString extension = dot < 0 ? QString() : fileName.mid(dot);
    return stem + QLatin1Char('_') + QString::number(n) + extension;
}

QString noFreeNameText(const QString& fileName, int tries) {
    return QStringLiteral("The server already holds %1 to %2: no free file name was found after %3 tries. "
                          "Upload aborted.")
        .arg(fileName, candidateName(fileName, tries - 1))
        .arg(tries);
}

bool listingNames(const QString& listing, const QString& name) {
    for (const QString& raw : lines(listing)) {
        const QString line = raw.trimmed();
        if (line == name || line.endsWith(QLatin1Char(' ') + name))
            return true;
    }
    return false;
}

QString sizeText(std::int64_t bytes) {
    if (bytes < 0)
        return QStringLiteral("??");
    static const char* const units[] = {"GB", "MB", "kB"};
    for (int i = 0; i < 3; ++i) {
        const double value = static_cast<double>(bytes) / std::pow(1024.0, 3 - i);
        // Halves round to even, as everywhere in the program.
        if (std::nearbyint(value) >= 1)
            return QString::number(value, 'f', 2) + QLatin1String(units[i]);
    }
    return QString::number(bytes) + QLatin1Char('B');
}

bool confirmsUpload(const QString& response, const QString& remoteName) {
    const QString marker = QStringLiteral("##");
    for (const QString& line : lines(response)) {
        const qsizetype open = line.indexOf(marker);
        if (open < 0)
            continue;
        const QString after = line.mid(open + marker.size(), 256);
        const qsizetype close = after.indexOf(marker);
        if (close >= 0 && after.left(close) == remoteName)
            return true;
    }
    return false;
}

Endpoints Endpoints::fromEnvironment() {
    Endpoints e;
    const QString ftp = qEnvironmentVariable("GROCELLE_SUPPORT_FTP");
    e.ftpFolderUrl = ftp.isEmpty() ? QString::fromLatin1(kDefaultFtp) : ftp;
    if (!e.ftpFolderUrl.endsWith(QLatin1Char('/')))
        e.ftpFolderUrl += QLatin1Char('/');
    const QString notify = qEnvironmentVariable("GROCELLE_SUPPORT_NOTIFY");
    e.notifyPrefix =
        notify.isEmpty() ? QString::fromLatin1(QByteArray::fromBase64(QByteArray(kScrambledNotify))) : notify;
    e.supportEmail = QString::fromLatin1(kSupportEmail);
    return e;
}

} // namespace upload
