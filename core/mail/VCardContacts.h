#pragma once
// The contacts of the composer's contacts page: the vCard file KONTAKTE.VCF
// in the user's directory, as an address book exports it. Of each card the
// display name (FN) and its first e-mail address; cards without either and
// group cards (distribution lists) are skipped.

#include <QString>
#include <QStringList>

#include <optional>

namespace kh {

// Two lists in card order, the name at i belonging to the address at i.
struct MailKontakte
{
    QStringList NAME;
    QStringList EMAIL;
};

// The contacts of vCard text (UTF-8, folded lines allowed).
MailKontakte parseVCards(const QByteArray& text);
// The contacts of the file; nothing when it cannot be read.
std::optional<MailKontakte> readVCardFile(const QString& path);

// The file name the composer looks for in the user's directory.
inline QString kontaktDateiName() { return QStringLiteral("KONTAKTE.VCF"); }

} // namespace kh
