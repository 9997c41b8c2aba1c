/*
 * Fills the three commission lists for employees, customers and suppliers from their database
 * views, limited by a date range and a number range. commissionPresets proposes the ranges, the
 * constructor fixes the statements, and Starten binds the parameters and opens the lists that were
 * asked for. When a list fails because an amount is out of range, the documents in it are tried
 * one by one so that the error can name the one at fault.
 */
#include "documentflow/CommissionQueries.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"

namespace kh {

CommissionSelection commissionPresets(kh::db::Connection& conn, const QDate& today)
{
    CommissionSelection s;
    // From the first of the current month up to today: on 17 May the range is 1 to 17 May.
    s.von = QDate(today.year(), today.month(), 1);
    s.bis = today;
    auto range = [&](const char* typ, CommissionRange& r) {
        kh::db::Rows rows = conn.select(QStringLiteral("SELECT VON, BIS FROM NUMMERNNEU WHERE TYP = ?"),
                                        {QString::fromLatin1(typ)});
        // A stored range counts only when its upper end is above 0; otherwise the range keeps its
        // initial values. Employees get no stored range here.
        if (rows.next() && rows.value(1).toLongLong() > 0) {
            r.von = rows.value(0).toLongLong();
            r.bis = rows.value(1).toLongLong();
        }
    };
    range("K", s.kunden);
    range("L", s.lieferanten);
    return s;
}

CommissionQueries::CommissionQueries(kh::db::Connection& conn)
    : Qy_Provision_MA(conn)
    , QY_Provision_KD(conn)
    , QY_Provision_LF(conn)
{
    Qy_Provision_MA.setSQL(QStringList{QStringLiteral("SELECT * from PROVMA"), QStringLiteral("WHERE"),
                                       QStringLiteral("(BP_DATUM BETWEEN :VonDatum AND :BisDatum)"), QStringLiteral("AND"),
                                       QStringLiteral("(BE_MITARBEITER BETWEEN :VonMA AND :BisMA)"),
                                       QStringLiteral("ORDER BY KH_A1, BP_DATUM")});
    // The customer list uses the same parameter names, VonLief and BisLief, as the supplier list.
    // Starten passes names to match, so a rename has to be made in both places.
    QY_Provision_KD.setSQL(QStringList{QStringLiteral("SELECT * from PROVKD"), QStringLiteral("WHERE"),
                                       QStringLiteral("(BP_DATUM BETWEEN :VonDatum AND :BisDatum)"), QStringLiteral("AND"),
                                       QStringLiteral("(BP_ADRESSNR BETWEEN :VonLief AND :BisLief)"),
                                       QStringLiteral("ORDER BY BP_DATUM,"), QStringLiteral("BP_ADRESSNR")});
    QY_Provision_LF.setSQL(QStringList{QStringLiteral("SELECT * from PROVLF"), QStringLiteral("WHERE"),
                                       QStringLiteral("(BP_DATUM BETWEEN :VonDatum AND :BisDatum)"), QStringLiteral("AND"),
                                       QStringLiteral("(BP_ADRESSNR BETWEEN :VonLief AND :BisLief)"),
                                       QStringLiteral("ORDER BY BP_DATUM,"), QStringLiteral("BP_ADRESSNR")});
}

namespace {

// A list that fails because an amount leaves the money range names the
// document: its documents are tried one at a time until one fails alike.
QString documentOutOfRange(kh::db::Connection& conn, const QString& view, const QString& rangeColumn,
                           const CommissionSelection& s, const CommissionRange& r)
{
    // Repeats the date and number conditions of the failed list, so the documents tried are the
    // ones it would have shown. Table and column names cannot be bound as parameters and go
    // through Dialect::identifier; the values are bound, in the order of bounds.
    const QString selection = QStringLiteral(" FROM %1 WHERE BP_DATUM BETWEEN ? AND ? AND %2 BETWEEN ? AND ?")
                                  .arg(kh::db::Dialect::identifier(view), kh::db::Dialect::identifier(rangeColumn));
    const QVariantList bounds{s.von, s.bis, r.von, r.bis};
    kh::db::Rows documents = conn.select(QStringLiteral("SELECT DISTINCT BP_BELEGART, BP_BELEGNUMMER") + selection
                                             + QStringLiteral(" ORDER BY BP_BELEGART, BP_BELEGNUMMER"),
                                         bounds);
    // All candidates are read before the first trial, so no trial select runs while this result is
    // still being fetched. Only kind and number are selected, not the amounts.
    QList<QPair<QString, qint64>> candidates;
    while (documents.next())
        candidates.append({documents.value(0).toString().trimmed(), documents.value(1).toLongLong()});
    for (const auto& [art, nummer] : candidates) {
        try {
            kh::db::Rows rows = conn.select(QStringLiteral("SELECT *") + selection
                                                + QStringLiteral(" AND BP_BELEGART = ? AND BP_BELEGNUMMER = ?"),
                                            bounds + QVariantList{art, nummer});
            // The values are read and thrown away: the point is to provoke the range error, which
            // may show only when a row or a value is fetched.
            while (rows.next())
                for (int i = 0; i < rows.columnCount(); ++i)
                    rows.value(i);
        } catch (const kh::db::DbError& e) {
            // Kind "R" and number 1234 give "R 1234". The first document that fails this way ends
            // the search; any other error goes to the caller.
            if (e.code() == kh::db::ErrorCode::OutOfRange)
                return QStringLiteral("%1 %2").arg(art).arg(nummer);
            throw;
        }
    }
    // Empty tells Starten that no document failed on its own.
    return QString();
}

} // namespace

void CommissionQueries::Starten(const CommissionSelection& s, const std::function<void(const QString&)>& step)
{
    auto open = [&](kh::db::Query& q, const char* von, const char* bis, const CommissionRange& r, const char* view,
                    const char* rangeColumn) {
        // Closed first so that a second start runs the query again with the new parameters.
        q.Close();
        q.setParam(QStringLiteral("VonDatum"), s.von);
        q.setParam(QStringLiteral("BisDatum"), s.bis);
        q.setParam(QString::fromLatin1(von), r.von);
        q.setParam(QString::fromLatin1(bis), r.bis);
        try {
            q.Open();
        } catch (const kh::db::DbError& e) {
            if (e.code() != kh::db::ErrorCode::OutOfRange)
                throw;
            // Runs further selects on the query's own connection. An error of another kind raised
            // there takes the place of the range error.
            const QString beleg = documentOutOfRange(*q.connection(), QString::fromLatin1(view),
                                                     QString::fromLatin1(rangeColumn), s, r);
            // No single document could be named, so the original error goes on unchanged.
            if (beleg.isEmpty())
                throw;
            // Only the message is new. Code, engine text and SQL state are kept, so callers can
            // still recognise a range error.
            throw kh::db::DbError(kh::db::ErrorCode::OutOfRange,
                                  QStringLiteral("Beleg %1: die Provision liegt außerhalb des Wertebereichs").arg(beleg),
                                  e.engineText(), e.sqlState());
        }
        // Reached only after a successful open. Float and currency columns get two decimals and
        // grouped thousands; the others keep their format.
        for (int i = 0; i < q.fieldCount(); ++i) {
            kh::db::Field& fld = q.fields(i);
            if (fld.type() == kh::db::FieldType::Float || fld.type() == kh::db::FieldType::Currency)
                fld.setDisplayFormat(QStringLiteral("#,##0.00"));
        }
    };
    // The lists open in turn, each announced through step, if given, before its query starts. An
    // error stops the sequence: lists already opened stay open and later ones are not started. A
    // list that is not asked for is left as it stands.
    if (s.lieferanten.aufbereiten) {
        if (step)
            step(QStringLiteral("Aufbereitung Lieferantenprovisionen"));
        open(QY_Provision_LF, "VonLief", "BisLief", s.lieferanten, "PROVLF", "BP_ADRESSNR");
    }
    if (s.kunden.aufbereiten) {
        if (step)
            step(QStringLiteral("Aufbereitung Kundenprovisionen"));
        open(QY_Provision_KD, "VonLief", "BisLief", s.kunden, "PROVKD", "BP_ADRESSNR");
    }
    if (s.mitarbeiter.aufbereiten) {
        if (step)
            step(QStringLiteral("Aufbereitung Mitarbeiterprovisionen"));
        open(Qy_Provision_MA, "VonMA", "BisMA", s.mitarbeiter, "PROVMA", "BE_MITARBEITER");
    }
}

// Closes all three, whichever of them Starten opened.
void CommissionQueries::Schliessen()
{
    Qy_Provision_MA.Close();
    QY_Provision_KD.Close();
    QY_Provision_LF.Close();
}

} // namespace kh
