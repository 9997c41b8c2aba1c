/*
 * Keeps the composer's recipient and attachment lists and sends the finished mail in one of two
 * ways. Recipients enter the list through empfaengerHinzufuegen, so markierteHinzufuegen inherits
 * its trimming, address check and duplicate test. Both senders pass on one recipient at a time:
 * the SMTP way by way of the shared SmtpRec, the desktop way with a DesktopMail built for each.
 * The two address pages share one query builder.
 */
#include "core/mail/MailComposerRules.h"

#include "core/db/Query.h"
#include "core/mail/CommaList.h"
#include "core/mail/DesktopMail.h"
#include "core/mail/MailAddress.h"
#include "core/mail/TDMSMTP.h"

namespace kh {

EmpfaengerErgebnis empfaengerHinzufuegen(QStringList& empfaenger, const QString& adresse)
{
    const QString a = adresse.trimmed();
    if (!isMailRecipient(a))
        return EmpfaengerErgebnis::Ungueltig;
    if (empfaenger.contains(a, Qt::CaseInsensitive))
        return EmpfaengerErgebnis::Doppelt;
    empfaenger << a;
    return EmpfaengerErgebnis::Hinzugefuegt;
}

bool markierteHinzufuegen(QStringList& empfaenger, const QStringList& adressen, const QList<bool>& markiert)
{
    bool alleGut = true;
    // The shorter list sets the end, so an address without a mark counts as unchecked. A duplicate
    // leaves alleGut true; Ungueltig alone clears it.
    for (qsizetype i = 0; i < adressen.size() && i < markiert.size(); ++i)
        if (markiert.at(i) && empfaengerHinzufuegen(empfaenger, adressen.at(i)) == EmpfaengerErgebnis::Ungueltig)
            alleGut = false;
    return alleGut;
}

bool anhangHinzufuegen(QStringList& anhaenge, const QString& pfad)
{
    if (pfad.isEmpty() || anhaenge.contains(pfad))
        return false;
    anhaenge << pfad;
    return true;
}

int eintragEntfernen(QStringList& liste, int index)
{
    // Nothing is removed for an index out of range: with three entries, -1 stays -1 (no selection)
    // and 7 becomes 2.
    if (index < 0 || index >= liste.size())
        return liste.isEmpty() ? -1 : std::min(index, int(liste.size()) - 1);
    liste.removeAt(index);
    if (liste.isEmpty())
        return -1;
    // Removing index 2 of three leaves two entries, and min(2, 1) selects the new last one.
    return std::min(index, int(liste.size()) - 1);
}

QString kontaktAdresse(const QStringList& namen, const QStringList& adressen, const QString& name)
{
    // An unknown name, or one whose position lies past the end of adressen, gives an empty text.
    const qsizetype i = namen.indexOf(name);
    return i >= 0 && i < adressen.size() ? adressen.at(i) : QString();
}

namespace {

MailAdressListe adressListe(kh::db::Connection& conn, const QString& prefix, bool mitAdresse)
{
    const QString table = prefix == u"KD" ? QStringLiteral("KUNDEN") : QStringLiteral("LIEFER");
    const QString nameField = prefix + QStringLiteral("_NAME1");
    const QString mailField = prefix + QStringLiteral("_EMAIL");
    MailAdressListe liste;
    kh::db::Query q(conn, QStringLiteral("SELECT %1,%2 FROM %3 WHERE %2<> '' ORDER BY %1").arg(nameField, mailField, table));
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const QString name = q.FieldByName(nameField).asString();
        const QString adresse = q.FieldByName(mailField).asString();
        liste.eintraege << (mitAdresse ? name + u'/' + adresse : name);
        liste.adressen << adresse;
    }
    q.Close();
    return liste;
}

} // namespace

MailAdressListe kundenMailAdressen(kh::db::Connection& conn)
{
    // SELECT KD_NAME1,KD_EMAIL FROM KUNDEN WHERE KD_EMAIL<> '' ORDER BY KD_NAME1
    return adressListe(conn, QStringLiteral("KD"), true);
}

MailAdressListe lieferantenMailAdressen(kh::db::Connection& conn)
{
    // SELECT LI_NAME1,LI_EMAIL FROM LIEFER WHERE LI_EMAIL<> '' ORDER BY LI_NAME1
    return adressListe(conn, QStringLiteral("LI"), false);
}

void sendeUeberSmtp(TDMSMTP& smtp, SmtpRec& rec, const ComposedMail& mail,
                    const std::function<void(const QString& status)>& melden)
{
    // SendMail reads subject, text and attachments from the record smtp was built on, so rec has
    // to be that record and be filled before the loop. A failed recipient does not end the loop;
    // its reason reaches the caller through Status.
    rec.Betreff = mail.betreff.left(100);
    rec.Text = mail.text;
    rec.Anhaenge = toCommaText(mail.anhaenge);
    for (const QString& r : mail.empfaenger) {
        smtp.SendMail(r);
        if (melden)
            melden(smtp.Status);
    }
}

bool sendeAnDesktop(const ComposedMail& mail, const std::function<void(const QString& info, int position)>& info)
{
    const auto say = [&](const QString& text, int position) {
        if (info)
            info(text, position);
    };
    say(QStringLiteral("Mailserver connect.."), 0);
    say(QStringLiteral("Mailserver connect..OK"), 0);
    int n = 0;
    for (const QString& r : mail.empfaenger) {
        DesktopMail d{mail.betreff, mail.text, {r}, mail.anhaenge};
        say(r + QStringLiteral(".. send"), ++n);
        // Leaving here skips the disconnect texts; recipients before this one have already been
        // handed over.
        if (desktopMailHandOver()(d) != DesktopMailResult::Uebergeben)
            return false;
    }
    say(QStringLiteral("Mailserver disconnect.."), n);
    say(QStringLiteral("Mailserver disconnect..OK"), n);
    return true;
}

} // namespace kh
