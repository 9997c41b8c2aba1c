/*
 * Runs the year-end closing in two stages that share the year, the dates and the delete choice
 * held in the module. DatencheckUndBackup validates the year, writes the check results to the
 * protocol and makes a snapshot; Abschluss validates again, then deletes if asked, marks the year
 * and packs. A closing that deletes needs the first stage to have succeeded for the same year on
 * the same object, which m_backupJahr records. Both stages report through Zeile, and the database
 * work itself is done by stored procedures.
 */
#include "maintenance/common/TDMABSCHLUSS.h"

#include "maintenance/common/ClosingPageSettings.h"

#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Field.h"
#include "core/db/Table.h"
#include "core/dbmaint/DatabaseSnapshot.h"

#include <QDir>

#include <memory>
#include <optional>
#include <vector>

namespace kh {

TDMABSCHLUSS* DMABSCHLUSS = nullptr;

namespace {

// Triggers off for this connection while it lives.
class TriggersOff
{
public:
    // Remembers the state it finds, so a connection whose triggers were already off is left that
    // way afterwards.
    explicit TriggersOff(kh::db::Connection& c) : m_c(c), m_was(c.triggersEnabled()) { c.setTriggersEnabled(false); }
    ~TriggersOff()
    {
        // The destructor may run while another exception is on its way; one more leaving it would
        // end the program.
        try {
            m_c.setTriggersEnabled(m_was);
        } catch (...) {
        }
    }

private:
    kh::db::Connection& m_c;
    bool m_was;
};

// The tables Abschluss opens exclusively before it starts its transaction. A table the closing
// procedures newly write to belongs in this list too.
const char* const ClosingTables[] = {"BELEG", "BELEGPOS", "BELEGZ", "BELEGPOSZ", "ZAHLUNGEN",
                                     "ARTIKEL", "ADRARTIKEL", "PARAMETER"};

// An invalid date gives an empty string.
QString d(const QDate& x) { return x.toString(QStringLiteral("dd.MM.yyyy")); }

} // namespace

TDMABSCHLUSS::TDMABSCHLUSS(kh::db::Connection& conn)
    : DB(conn)
    , Qy_Parameter(conn, QStringLiteral("SELECT * FROM PARAMETER"))
    , SP_ABSCHLUSSCHECK(conn, QStringLiteral("SET_ABSCHLUSSCHECK"))
    , SP_ABSCHLUSSDEL(conn, QStringLiteral("SET_ABSCHLUSSDEL"))
    , SP_ABSCHLUSSPACK(conn, QStringLiteral("SET_ABSCHLUSSPACK"))
    , SP_ABSCHLUSSKZ(conn, QStringLiteral("SET_ABSCHLUSSKZ"))
{
    Qy_Parameter.setName(QStringLiteral("Qy_Parameter"));
    SP_ABSCHLUSSCHECK.setName(QStringLiteral("SP_ABSCHLUSSCHECK"));
    SP_ABSCHLUSSDEL.setName(QStringLiteral("SP_ABSCHLUSSDEL"));
    SP_ABSCHLUSSPACK.setName(QStringLiteral("SP_ABSCHLUSSPACK"));
    SP_ABSCHLUSSKZ.setName(QStringLiteral("SP_ABSCHLUSSKZ"));
}

// Closes and opens the query to read the row afresh, then copies it to the fields. Without a valid
// PA_ABGBIS no year counts as closed: AbgJahr becomes 0 and blocks no year in SetAbschlussdaten.
void TDMABSCHLUSS::Qy_ParameterAfterOpen(const QDate& heute)
{
    AktJahr = heute.year();
    Qy_Parameter.Close();
    Qy_Parameter.Open();
    GJahrVon = Qy_Parameter.FieldByName(QStringLiteral("PA_GJAHRVON")).asDate();
    GJahrBis = Qy_Parameter.FieldByName(QStringLiteral("PA_GJAHRBIS")).asDate();
    AbgBis = Qy_Parameter.FieldByName(QStringLiteral("PA_ABGBIS")).asDate();
    AbgJahr = AbgBis.isValid() ? AbgBis.year() : 0;
}

// With today in 2024 and PA_ABGBIS 31.12.2022, only 2023 passes: 2024 is the current year, 2025
// lies ahead, and 2022 and earlier are closed. Deleting along with it is then allowed up to 2022.
// The fields are set before the tests, so they hold the requested values even after a false.
bool TDMABSCHLUSS::SetAbschlussdaten(int jahr, bool loeschen, int loeschjahr, const QDate& heute)
{
    Qy_ParameterAfterOpen(heute);
    // The values are in the fields by now, and Abschluss later opens PARAMETER exclusively, so the
    // query is not left open on it.
    Qy_Parameter.Close();
    Abschlussjahr = jahr;
    Abschlussdatum = QDate(jahr, 12, 31);
    NeuVon = QDate(jahr + 1, 1, 1);
    NeuBis = QDate(jahr + 1, 12, 31);
    Loeschjahr = loeschjahr;
    Loeschen = loeschen;
    if (jahr == AktJahr) {
        showInformation(QStringLiteral("Das aktuelle Jahr kann nicht abgeschlossen werden"));
        return false;
    }
    if (jahr > AktJahr || AbgJahr >= jahr) {
        showInformation(QStringLiteral("Abschlussjahr ungültig"));
        return false;
    }
    // Deleting the year being closed (or a later one) would take open years' documents.
    if (loeschen && loeschjahr >= jahr) {
        showInformation(QStringLiteral("Das Archivierungsjahr muss vor dem Abschlussjahr liegen"));
        return false;
    }
    return true;
}

QString TDMABSCHLUSS::Linie() { return QString(47, u'-'); }

QStringList TDMABSCHLUSS::Einleitung()
{
    return {QStringLiteral("D A T E N A R C H I V I E R U N G"),
            QString(),
            QStringLiteral("Der Jahresabschluss führt eine Prüfung der Belegdaten durch."),
            QString(),
            QStringLiteral("Die Beleg des abszuschließenden Jahres werden als erledigt gekennzeichnet  "),
            QStringLiteral("und können nicht mehr geändert werden."),
            QString(),
            QStringLiteral("Bei Auswahl der Funktion \"Belege löschen bis einschließlich...\""),
            QStringLiteral("werden die Belege zurückliegender Jahre aus der Datenbank gelöscht "),
            QStringLiteral("und stehen nicht mehr zur Verfügung."),
            QString(),
            QStringLiteral("Sollen zurückliegende Jahre weiterhin einsehbar sein,"),
            QStringLiteral("legen Sie einen neuen Mandanten an und weisen diesem"),
            QStringLiteral("eine Kopie der Datenbank zu.")};
}

// Keeps the line in Protokoll and passes it on at once if a receiver is set; without one the text
// is only collected.
void TDMABSCHLUSS::Zeile(const QString& text)
{
    Protokoll << text;
    if (protokollZeile)
        protokollZeile(text);
}

// Joined without a separator, so BackupVerzeichnis must bring its own at the end: "D:/Backup/" and
// 2023 give "D:/Backup/2023".
QString TDMABSCHLUSS::backupZiel(int jahr) const
{
    return BackupVerzeichnis + QString::number(jahr);
}

// Compares session ids, so a second connection from this same program counts as another user.
bool TDMABSCHLUSS::andereBenutzer()
{
    for (const kh::db::ConnectedUser& u : DB.connectedUsers())
        if (u.sessionId != DB.sessionId())
            return true;
    return false;
}

// A false means that nothing was written to the protocol or checked. A true only means that the
// stage ran: after a failed snapshot it is true as well, and gesichertesJahr tells whether the
// year was saved.
bool TDMABSCHLUSS::DatencheckUndBackup(const QDate& heute, const QDateTime& jetzt)
{
    if (andereBenutzer()) {
        showInformation(QStringLiteral("Datenbank ist noch in Benutzung"));
        return false;
    }
    // Passes the module's own values back in, to test them against a freshly read parameter row
    // and to derive the dates again.
    if (!SetAbschlussdaten(Abschlussjahr, Loeschen, Loeschjahr, heute))
        return false;
    const QString ziel = backupZiel(Abschlussjahr);
    Zeile(QStringLiteral("*** BEGINN JAHRESABSCHLUSS ") + jetzt.toString(QStringLiteral("dd.MM.yy hh:mm:ss")));
    Zeile(Linie());
    Zeile(QStringLiteral("Mandant  : ") + DatenVerzeichnis);
    Zeile(QStringLiteral("Backup   : ") + ziel);
    Zeile(Linie());
    Zeile(QStringLiteral("Zeitraum : ") + d(QDate(Abschlussjahr, 1, 1)) + QStringLiteral(" bis ") + d(Abschlussdatum));
    Zeile(QStringLiteral("Abschlussjahr : ") + QString::number(Abschlussjahr));
    Zeile(QStringLiteral("abrechnen bis : ") + d(Abschlussdatum));
    Zeile(Linie());
    Zeile(QStringLiteral("Neues Geschäftsjahr von : ") + d(NeuVon));
    Zeile(QStringLiteral("Neues Geschäftsjahr bis : ") + d(NeuBis));
    Zeile(Linie());
    SP_ABSCHLUSSCHECK.ParamByName(QStringLiteral("IJAHR")).setValue(Abschlussjahr);
    // Without deletion the check gets the year before the closing year, so closing 2023 passes
    // 2022.
    SP_ABSCHLUSSCHECK.ParamByName(QStringLiteral("ILOESCHJAHR")).setValue(Loeschen ? Loeschjahr : Abschlussjahr - 1);
    SP_ABSCHLUSSCHECK.ExecProc();
    Zeile(Linie());
    Zeile(QStringLiteral("*** START  DATENCHECK"));
    Zeile(Linie());
    for (const char* out : {"OCOUNT1", "OCOUNT2", "OCOUNT3", "OCOUNT4", "OCOUNT5", "OCOUNT7", "OCOUNT8", "OCOUNT9",
                            "OCOUNT10", "OCOUNT11", "OCOUNT12"})
        Zeile(SP_ABSCHLUSSCHECK.ParamByName(QString::fromLatin1(out)).asString());
    Zeile(Linie());
    Zeile(QStringLiteral("*** Start Backup "));
    Zeile(QStringLiteral("  Ziel: ") + ziel);
    const SnapshotResult backup = makeSnapshot(DB, ziel);
    if (!backup.ok) {
        Zeile(backup.error);
        Zeile(QStringLiteral("Datenbank konnte nicht gesichert werden"));
        return true;
    }
    // Set only after a good snapshot. Abschluss compares it with the closing year, so a backup of
    // another year does not open the way to deleting.
    m_backupJahr = Abschlussjahr;
    Zeile(QStringLiteral("*** Ende Backup "));
    return true;
}

// Refusals return false before any protocol line is written. Once the work has begun, an error is
// kept, the end lines are written and the parameters reread, and only then is it raised again.
bool TDMABSCHLUSS::Abschluss(const QDate& heute, const QDateTime& jetzt)
{
    if (!SetAbschlussdaten(Abschlussjahr, Loeschen, Loeschjahr, heute))
        return false;
    // A closing that only marks documents runs without a backup; only deletion asks for it.
    if (Loeschen && m_backupJahr != Abschlussjahr) {
        showInformation(QStringLiteral("Bitte zuerst Datencheck + Backup durchführen !"));
        return false;
    }
    if (andereBenutzer()) {
        showInformation(QStringLiteral("Datenbank ist noch in Benutzung"));
        return false;
    }
    // The callback answers true to cancel. At 0, 40 and 70 the commit is still to come, so the
    // exception undoes deletion and marking together.
    const auto step = [this](int p) {
        if (schritt && schritt(p))
            throw kh::db::DbError(kh::db::ErrorCode::Cancelled, QStringLiteral("Abbruch Jahresabschluss"));
    };
    Zeile(QStringLiteral("*** BEGINN JAHRESABSCHLUSS "));
    Zeile(QString());
    std::exception_ptr failure;
    try {
        Zeile(QStringLiteral("  Trigger werden ausgeschaltet"));
        // Lives to the end of the try block and so covers the pack too. When an exception leaves
        // the block, the triggers are restored before the handlers below run.
        TriggersOff triggers(DB);
        // The deletion's pages are written back once, after the pack.
        std::optional<ClosingPageSettings> pages;
        // Held in an optional because only a deletion needs it, and declared outside the inner
        // block so that it outlives the commit and the pack.
        if (Loeschen)
            pages.emplace(DB, true);
        {
            // Nobody may work in the tables while they are rewritten.
            std::vector<std::unique_ptr<kh::db::Table>> held;
            for (const char* t : ClosingTables) {
                auto tb = std::make_unique<kh::db::Table>(DB, QString::fromLatin1(t));
                tb->setExclusive(true);
                tb->Open();
                held.push_back(std::move(tb));
            }
            // Someone may have connected since the first test. This one throws instead of
            // returning, so that the held tables and the triggers take the common way back.
            if (andereBenutzer())
                throw kh::db::DbError(kh::db::ErrorCode::RecordLocked, QStringLiteral("Datenbank ist noch in Benutzung"));
            step(0);
            kh::db::Transaction tx(DB);
            if (Loeschen) {
                Zeile(QStringLiteral("Löschen alter Daten gestartet"));
                // Gets the deletion year, not the closing year.
                SP_ABSCHLUSSDEL.ParamByName(QStringLiteral("IJAHR")).setValue(Loeschjahr);
                SP_ABSCHLUSSDEL.ExecProc();
                step(40);
            }
            Zeile(QStringLiteral("Abschluss - KZ setzten"));
            // For 2023 the call carries IJAHR 2023, the new year from 01.01.2024 to 31.12.2024 and
            // the closing date 31.12.2023.
            SP_ABSCHLUSSKZ.ParamByName(QStringLiteral("IJAHR")).setValue(Abschlussjahr);
            SP_ABSCHLUSSKZ.ParamByName(QStringLiteral("IVONJAHR")).setValue(NeuVon);
            SP_ABSCHLUSSKZ.ParamByName(QStringLiteral("IBISJAHR")).setValue(NeuBis);
            SP_ABSCHLUSSKZ.ParamByName(QStringLiteral("IDATUM")).setValue(Abschlussdatum);
            SP_ABSCHLUSSKZ.ExecProc();
            step(70);
            tx.commit();
            Zeile(QStringLiteral("  Abschlussprocedure beendet"));
        }
        // Stands outside the inner block because packing cannot run in a transaction; by now the
        // deletion is committed.
        if (Loeschen) {
            Zeile(QStringLiteral("Packen Tabellen"));
            SP_ABSCHLUSSPACK.ExecProc();
        }
        step(100);
        Zeile(QStringLiteral("  Trigger werden wieder aktiviert"));
    } catch (const kh::db::DbError& e) {
        if (e.code() == kh::db::ErrorCode::Cancelled)
            Zeile(QStringLiteral("Abbruch Jahresabschluss"));
        Zeile(QStringLiteral("  Trigger werden wieder aktiviert"));
        // Kept instead of thrown on, because the steps after the handlers must run on failure as
        // well.
        failure = std::current_exception();
    } catch (...) {
        Zeile(QStringLiteral("  Trigger werden wieder aktiviert"));
        failure = std::current_exception();
    }
    // Done after a failure too, so the program's copy of the parameters follows what the table
    // holds in either case.
    if (ParameterDatenLesen)
        ParameterDatenLesen();
    const QString ende = QStringLiteral("*** E N D E   JAHRESABSCHLUSS ***");
    Zeile(ende + jetzt.toString(QStringLiteral("dd.MM.yy hh:mm:ss")));
    Zeile(ende);
    showInformation(ende);
    if (failure)
        std::rethrow_exception(failure);
    return true;
}

} // namespace kh
