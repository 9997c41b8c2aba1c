#pragma once
// The rules of the mail composer, as plain functions so that every mail
// window (the main program's composer, the exchange programs' mail dialog)
// keeps its lists and sends the same way: the recipient list holds an
// address once (compared without regard to case), the attachment list a
// path once; every recipient passes the address check; each recipient gets
// a mail of his own.

#include "core/app/SmtpRec.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace kh::db { class Connection; }

namespace kh {

class TDMSMTP;

enum class EmpfaengerErgebnis { Hinzugefuegt, Doppelt, Ungueltig };

// Adds a recipient (trimmed) unless it is there already or fails the check.
EmpfaengerErgebnis empfaengerHinzufuegen(QStringList& empfaenger, const QString& adresse);
// Adds the addresses of the checked entries in list order; false when one
// of them failed the check (the others are added all the same).
bool markierteHinzufuegen(QStringList& empfaenger, const QStringList& adressen, const QList<bool>& markiert);
// Adds a path unless it is there already; false for an empty or doubled one.
bool anhangHinzufuegen(QStringList& anhaenge, const QString& pfad);
// Removes entry index; the index of the entry to select afterwards (the
// one now at the same place, the last when it was the last; -1 when empty).
int eintragEntfernen(QStringList& liste, int index);
// The address of a contact name: the first contact of that name.
QString kontaktAdresse(const QStringList& namen, const QStringList& adressen, const QString& name);

// The composer's address pages: entries as shown and the addresses behind
// them, in the same order.
struct MailAdressListe
{
    QStringList eintraege;
    QStringList adressen;
};
// Customers with an address ("<name>/<address>"), by name.
MailAdressListe kundenMailAdressen(kh::db::Connection& conn);
// Suppliers with an address (the name only), by name.
MailAdressListe lieferantenMailAdressen(kh::db::Connection& conn);

struct ComposedMail
{
    QString betreff;
    QString text;
    QStringList empfaenger;
    QStringList anhaenge;
};

// "Mail -> SMTP" after the settings dialog was confirmed: subject (first 100
// characters), text and attachments into the record, then one SendMail per
// recipient in list order, each followed by melden(status).
void sendeUeberSmtp(TDMSMTP& smtp, SmtpRec& rec, const ComposedMail& mail,
                    const std::function<void(const QString& status)>& melden);

// "Mail -> OUTLOOK": one hand-over to the desktop mail program per
// recipient, subject whole, every attachment. info gets the progress texts
// and the number of the recipient handed over. False when the mail program
// could not be reached (nothing more is handed over then).
bool sendeAnDesktop(const ComposedMail& mail, const std::function<void(const QString& info, int position)>& info);

} // namespace kh
