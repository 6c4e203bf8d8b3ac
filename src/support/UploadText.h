#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

// The window-free rules of the support upload: the texts it writes and shows, the names it makes and the
// checks it runs on the user's input and on the server's answer.
namespace upload {

inline const QString kApplicationName = QStringLiteral("Grocelle");
inline const QString kInfoFileName = QStringLiteral("Upload_Info.txt");
inline const QString kUnableToCreateInfo = QStringLiteral("Unable to create Info file");

// The five lines before the description, then each description line trimmed; every line ends in CR LF.
struct UploadDetails {
    QString name;
    QString email;
    QString application;
    QString description; // lines as typed, separated by LF or CR LF
};
QString infoText(const UploadDetails& details);

// Which parts of the details dialog are valid; the upload needs all three.
struct Validation {
    bool name = false;
    bool email = false; // both e-mail fields together
    bool description = false;
    bool valid() const { return name && email && description; }
};
Validation validate(const QString& name, const QString& email1, const QString& email2,
                    const QString& description);

// `Folder "<folder>/" does not exist.`
QString missingFolderMessage(const QString& folder);

// "User_<day>_<seconds>.zip": the local date as a day count since 30 December 1899 and the whole seconds of
// the time of day, both without padding.
QString archiveName(const QDateTime& localTime);

// The archive's name with "_<n>" before its extension; n = 0 is the name itself.
QString candidateName(const QString& fileName, int n);
// The log line when every one of the `tries` names tried was taken on the server.
QString noFreeNameText(const QString& fileName, int tries);

// True when a line of an FTP listing names the file: the line is the name, or ends in a blank and the name.
// A server that answers the listing of one name with its whole folder thus still gives an answer per name.
bool listingNames(const QString& listing, const QString& name);

// The size in the largest of GB, MB and kB that comes to at least 1 when rounded, with two decimals, else in
// bytes; "??" for a negative size (one that could not be read).
QString sizeText(std::int64_t bytes);

// True when a line of the response holds "##" + remoteName + "##", the closing pair within the 256
// characters after the first opening pair of that line.
bool confirmsUpload(const QString& response, const QString& remoteName);

// Where the archive goes and who is told. Fixed values of the maker, each replaced by an environment
// variable when set: GROCELLE_SUPPORT_FTP (a whole "ftp://user:password@host:port/folder/" address) and
// GROCELLE_SUPPORT_NOTIFY (the address the remote name is appended to).
struct Endpoints {
    QString ftpFolderUrl; // ends in "/"
    QString notifyPrefix;
    QString supportEmail;
    static Endpoints fromEnvironment();
};

} // namespace upload
