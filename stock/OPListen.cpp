/*
 * Builds the open-item SELECT for one of two views and binds its values; opening the query is left
 * to the caller. OPListeSetzen converts the addresses and the due date before it touches the
 * query, so an exception or a false result leaves the query as it was. The sort index and the
 * printed order names are two parallel lists that must stay in step.
 */
#include "stock/OPListen.h"
#include "stock/ListDates.h"

#include "core/app/ErrorTags.h"
#include "core/db/Query.h"

namespace kh {

const QStringList& opListenSortierungen()
{
    static const QStringList s{QStringLiteral("Fälligkeitsdatum"), QStringLiteral("Adressnummer"),
                               QStringLiteral("Adressname"), QStringLiteral("Zahlarten")};
    return s;
}

QList<QPair<QString, int>> opZahlarten(kh::db::DataSet& zahlarten)
{
    QList<QPair<QString, int>> arten;
    for (zahlarten.First(); !zahlarten.Eof(); zahlarten.Next()) {
        bool ok = false;
        const int nr = zahlarten.FieldByName(QStringLiteral("KH_IND1")).asString().trimmed().toInt(&ok);
        if (ok)
            arten << qMakePair(zahlarten.FieldByName(QStringLiteral("KH_A1")).asString().trimmed(), nr);
    }
    return arten;
}

namespace {

// Blank text gives leer, so each bound has its own default. Text that is no whole number, or one
// too large for 64 bits, throws with the trimmed text in the message.
qint64 adresse(const QString& text, qint64 leer)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return leer;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (!ok)
        throw TaggedError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(t));
    return n;
}

} // namespace

bool OPListeSetzen(kh::db::Query& query, const OPListenAuswahl& auswahl)
{
    const qint64 von = adresse(auswahl.vonAdresse, 0);
    const qint64 bis = adresse(auswahl.bisAdresse, 99999);
    const QDate faellig = listenDatum(auswahl.faelligkeit);
    if (!faellig.isValid())
        return false;
    query.Close();
    QStringList sql{QStringLiteral("SELECT * "),
                    auswahl.forderungen ? QStringLiteral("FROM OPLISTEKD") : QStringLiteral("FROM OPLISTELI"),
                    QStringLiteral("WHERE "), QStringLiteral("BE_FALLDAT <= :FAELLIG")};
    QStringList arten;
    // One placeholder per ticked kind: three kinds give IN (:ZA0,:ZA1,:ZA2), and the binding loop
    // below repeats the same names. With no kind the condition is left out, because an empty IN ()
    // is no valid SQL.
    for (int i = 0; i < auswahl.zahlarten.size(); ++i)
        arten << QStringLiteral(":ZA%1").arg(i);
    if (!arten.isEmpty())
        sql << QStringLiteral("AND BE_ZAHLART IN (") + arten.join(QLatin1Char(',')) + QLatin1Char(')');
    sql << QStringLiteral("AND BE_ADRESSNR BETWEEN :VADRESSE AND :BADRESSE");
    static const char* const orders[] = {"ORDER BY BE_FALLDAT,BE_ADRESSNR", "ORDER BY BE_ADRESSNR,BE_FALLDAT",
                                         "ORDER BY BE_NAME1", "ORDER BY BE_ZAHLART,BE_ADRESSNR"};
    // An index outside 0 to 3 falls back to the order by due date.
    const int s = auswahl.sortierung >= 0 && auswahl.sortierung < 4 ? auswahl.sortierung : 0;
    sql << QLatin1String(orders[s]);
    query.setSQL(sql);
    query.Params().clear();
    query.setParam(QStringLiteral("FAELLIG"), faellig);
    for (int i = 0; i < auswahl.zahlarten.size(); ++i)
        query.setParam(QStringLiteral("ZA%1").arg(i), auswahl.zahlarten[i]);
    query.setParam(QStringLiteral("VADRESSE"), von);
    query.setParam(QStringLiteral("BADRESSE"), bis);
    return true;
}

} // namespace kh
