#pragma once
// The views of the appointment list: appointments are NOTIZEN rows of kind
// "T". Every view is one statement over NOTIZEN, newest appointment date
// first; the user and the day are bound parameters (USER, DATUM), never text
// of the statement.

#include <QDate>
#include <QString>
#include <QStringList>

namespace kh::db { class Dialect; class Query; }

namespace kh {

enum class TerminAnsicht {
    Standard,   // the user's open appointments
    Alle,       // every appointment of every user, done ones included
    HeuteMeine, // the user's appointments of today, done ones included
    HeuteAlle,  // today's appointments of every user, done ones included
};

// The entries of the view box, in the order of TerminAnsicht.
QStringList terminAnsichtTexte();

// The statement of a view. The standard text binds USER; the views of today
// bind DATUM (and "Heute - nur meine" USER as well).
QString terminAnsichtSql(TerminAnsicht ansicht, const kh::db::Dialect& dialect);

// Closes the query and puts in the view: the standard text that was kept
// for it, or the view's own statement, with the parameters the statement
// names. The query is left closed.
void setzeTerminAnsicht(kh::db::Query& query, TerminAnsicht ansicht, const QString& standardText,
                        const QString& benutzer, const QDate& heute);

} // namespace kh
