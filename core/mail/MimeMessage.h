#pragma once
// One e-mail as MIME text for the SMTP module: UTF-8 text in base64, one
// base64 part per attached file, non-ASCII subjects as encoded words and
// file names in the parameter form that keeps umlauts and quotes.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kh {

struct MimeMail
{
    QString from;
    QStringList to;
    QString subject;
    QString body;           // lines kept, whatever line ends it has
    QStringList attachments; // file paths
    QString mailer;          // X-Mailer
};

// The message with CRLF line ends, ready for the DATA phase. Throws
// TaggedError "Anhang nicht lesbar: <path>" for a file that cannot be read.
QByteArray buildMimeMessage(const MimeMail& mail, const QDateTime& now);

// A header text as it may stand in a header: ASCII without control
// characters as it is, anything else as UTF-8 encoded words, folded so that
// no line grows past 76 characters.
QByteArray encodeHeaderText(const QString& text);

} // namespace kh
