#include "core/app/TerminAnsichten.h"

#include "core/db/Dialect.h"
#include "core/db/Query.h"

namespace kh {

QStringList terminAnsichtTexte()
{
    // The first entry keeps its trailing blank: it is the box's own text.
    return {QStringLiteral("Standardansicht "), QStringLiteral("Alle Termine"), QStringLiteral("Heute - nur meine"),
            QStringLiteral("Heute - alle")};
}

QString terminAnsichtSql(TerminAnsicht ansicht, const kh::db::Dialect& dialect)
{
    QString bedingung;
    switch (ansicht) {
    case TerminAnsicht::Standard:
        // An appointment entered without touching the check box has no value
        // there yet: it is open all the same.
        bedingung = QStringLiteral(" AND (NO_ERLEDIGT IS NULL OR NO_ERLEDIGT = %1) AND NO_USERID = :USER")
                        .arg(dialect.booleanLiteral(false));
        break;
    case TerminAnsicht::Alle:
        break;
    case TerminAnsicht::HeuteMeine:
        bedingung = QStringLiteral(" AND NO_USERID = :USER AND NO_TERMINDAT = :DATUM");
        break;
    case TerminAnsicht::HeuteAlle:
        bedingung = QStringLiteral(" AND NO_TERMINDAT = :DATUM");
        break;
    }
    return QStringLiteral("SELECT * FROM NOTIZEN WHERE NO_ART = 'T'") + bedingung
        + QStringLiteral(" ORDER BY NO_TERMINDAT DESC");
}

void setzeTerminAnsicht(kh::db::Query& query, TerminAnsicht ansicht, const QString& standardText,
                        const QString& benutzer, const QDate& heute)
{
    query.Close();
    const QString text =
        ansicht == TerminAnsicht::Standard ? standardText : terminAnsichtSql(ansicht, query.connection()->dialect());
    query.setSQL(text);
    if (text.contains(QLatin1String(":USER")))
        query.ParamByName(QStringLiteral("USER")).setAsString(benutzer);
    if (text.contains(QLatin1String(":DATUM")))
        query.ParamByName(QStringLiteral("DATUM")).setAsDate(heute);
}

} // namespace kh
