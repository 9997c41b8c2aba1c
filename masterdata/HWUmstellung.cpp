/*
 * Makes another currency number 1 by running twelve database steps whose progress survives an
 * interruption. Aktivieren settles the old currency, from the first table row or from a stored
 * mark, and must come before Starten, which refuses without it. Starten takes the new currency,
 * asks, and hands over to Schritte, where nummern renumbers references, dividieren converts
 * amounts and waehrungstabelle changes the currency table. AlteWaehrung and NeueWaehrung are
 * copies shared by the steps, so the original numbers and factor stay at hand after the first step
 * has rewritten the table. Schliessen then brings the table back.
 */
#include "masterdata/HWUmstellung.h"
#include "masterdata/HWUmstellungStand.h"

#include "masterdata/TDMBASIS.h"
#include "masterdata/TDMSTAMM.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/base/GlobalRounding.h"
#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/DataSetGuards.h"
#include "core/db/ExclusiveOpen.h"
#include "core/db/Field.h"
#include "core/db/Query.h"
#include "core/db/Table.h"

#include <utility>
#include <vector>

namespace kh {

namespace {

// The number every renumbering parks rows on, so real currency numbers stay below it.
constexpr qint64 ParkNummer = 999;

kh::db::Field& feld(kh::db::DataSet& ds, const char* name)
{
    return ds.FieldByName(QString::fromLatin1(name));
}

} // namespace

// Reads whatever row the dataset stands on and does not move it, so the caller has to position it
// first.
WA_REC waehrungAusZeile(kh::db::DataSet& waehrung)
{
    WA_REC r;
    r.Nummer = feld(waehrung, "WA_NR").asInteger();
    r.Bezeichnung = feld(waehrung, "WA_BEZEICHNUNG").asString().trimmed();
    r.Kuerzel = feld(waehrung, "WA_KUEZEL").asString().trimmed();
    r.Faktor = feld(waehrung, "WA_FAKTOR").asFloat();
    r.NK = int(feld(waehrung, "WA_NK").asInteger());
    r.EuroKZ = feld(waehrung, "WA_EUROKZ").asBoolean();
    return r;
}

QStringList hwumHinweise()
{
    return {
        QStringLiteral("HINWEISE zur Hauswährungsumstellung"),
        QStringLiteral("------------------------------------------------------------------"),
        QString(),
        QStringLiteral("1. Führen Sie unbedingt eine Datensicherung durch !"),
        QStringLiteral("2. Führen Sie einen Prüflauf des Datenbestandes durch !"),
        QStringLiteral("3. Übernehmen Sie alle Lagerbuchungen !"),
        QStringLiteral("4. Lösen Sie alle offenen Aufträge aus !"),
        QStringLiteral("5. Übergeben Sie alle Zahlungen an die Kasse !"),
        QStringLiteral("6. Übergeben Sie alle Belege in die FIBU !"),
        QString(),
        QStringLiteral("Was wird umgestellt ?"),
        QStringLiteral("----------------------------------"),
        QString(),
        QStringLiteral("1. Umstellung der Hauswährung in Währungstabelle"),
        QStringLiteral("2. Umstellung Währungskennzeichen im Kundenstamm"),
        QStringLiteral("3. Umstellung Währungskennzeichen im Lieferantenstamm"),
        QStringLiteral("4. Umstellung Währungskennzeichen in Belegtabelle"),
        QStringLiteral("5. Umstellung Währungskennzeichen in Zahlungstabelle"),
        QStringLiteral("6. Umstellung Währungskennzeichen in Kassenbuch"),
        QString(),
        QStringLiteral("7. Umrechnung Preise in Hauptartikeltabelle"),
        QStringLiteral("8. Umrechnung Preise in Pfandtabelle"),
        QStringLiteral("9. Umrechnung Preise und Werte in Lager-/Partietabelle"),
        QStringLiteral("10. Umrechnung Preise und Werte in Adress/Artikeltabelle"),
        QStringLiteral("11. Umrechnung Preise in DSD-Stammdaten"),
        QStringLiteral("12. Umrechnung Lagerpreis in Belegpositionstabelle"),
    };
}

HWUmstellung::HWUmstellung(TDMSTAMM& stamm, TDMBASIS& basis)
    : m_stamm(stamm)
    , m_basis(basis)
{
}

void HWUmstellung::log(const QString& line)
{
    if (Protokoll)
        Protokoll(line);
}

bool HWUmstellung::Aktivieren()
{
    // Emptied first, so that an activation refused below leaves no currency from an earlier one
    // and Starten refuses as well.
    AlteWaehrung.reset();
    // Nothing locks the tables during the run: the documents to ourselves
    // now are the only sign that nobody else is working.
    if (!kh::db::opensExclusively(m_basis.Tb_Beleg)) {
        showInformation(QStringLiteral("Bitte veranlassen Sie, dass alle User KISTENHOF beenden !"));
        return false;
    }
    kh::db::Table& waehrung = m_stamm.TB_Waehrung;
    if (waehrung.Active() && waehrung.IsEmpty()) {
        showInformation(QStringLiteral("Keine Währungen vorhanden !"));
        return false;
    }
    Fortsetzung = false;
    ErledigteSchritte = 0;
    if (const std::optional<HWUmstellungStand> stand = hwumStandLesen(verbindung())) {
        // The first row is already the new home currency: both come from the mark.
        Fortsetzung = true;
        ErledigteSchritte = stand->Erledigt;
        AlteWaehrung = stand->Alt;
        NeueWaehrung = stand->Neu;
        if (NeueWaehrungAnzeigen)
            NeueWaehrungAnzeigen(NeueWaehrung);
    } else {
        // The order of the table matters here: its first row is taken as the home currency without
        // a look at its number.
        waehrung.First();
        AlteWaehrung = waehrungAusZeile(waehrung);
    }
    showInformation(QStringLiteral("Führen Sie vorher unbedingt eine Datensicherung durch !!"));
    return true;
}

void HWUmstellung::NeueWaehrungUebernehmen()
{
    // In a pending change the table may already be renumbered, so its current row could carry a
    // different number from the one the remaining steps need.
    if (!Fortsetzung)
        NeueWaehrung = waehrungAusZeile(m_stamm.TB_Waehrung);
    if (NeueWaehrungAnzeigen)
        NeueWaehrungAnzeigen(NeueWaehrung);
}

bool HWUmstellung::Starten()
{
    // Without the old home currency there is no factor to divide by.
    if (!AlteWaehrung) {
        showInformation(QStringLiteral("Die bisherige Hauswährung ist nicht bekannt !"));
        return false;
    }
    // A factor of 0 would empty every price (or stop half-way on a division
    // error) in a run that has no transaction.
    if (!(AlteWaehrung->Faktor > 0)) {
        showInformation(QStringLiteral("Die bisherige Hauswährung hat keinen Wechselkurs !"));
        return false;
    }
    if (ProtokollLeeren)
        ProtokollLeeren();
    NeueWaehrungUebernehmen();
    // Number 1 is the home currency already, so there is nothing to swap. A resumed change still
    // passes: its currency comes from the mark with the number it had before, say 3, although its
    // row may be number 1 by now.
    if (NeueWaehrung.Nummer == 1) {
        showInformation(QStringLiteral("Bitte andere Währung auswählen !"));
        return false;
    }
    const WA_REC& alt = *AlteWaehrung;
    const QString frage = QStringLiteral("Währungen jetzt umstellen !") + QStringLiteral("\n\n") + QStringLiteral(" Old ")
        + alt.Bezeichnung + QStringLiteral("(") + QString::number(alt.Nummer) + QStringLiteral(")")
        + QStringLiteral(" New ") + NeueWaehrung.Bezeichnung + QStringLiteral("(")
        + QString::number(NeueWaehrung.Nummer) + QStringLiteral(")");
    if (!askYesNo(frage))
        return false;

    // Set only after the Yes, so a refusal or a No does not use up the single run.
    Gelaufen = true;
    log(QStringLiteral("*** S T A R T ***"));
    log(QStringLiteral("Old Hauswährung :  ") + alt.Bezeichnung);
    log(QStringLiteral("New Hauswährung :  ") + NeueWaehrung.Bezeichnung);
    log(QString());
    // Shared by success and failure, so the end line appears in the log either way, after AmEnde
    // and before the closing notice.
    const auto ende = [this] {
        if (AmEnde)
            AmEnde();
        log(QStringLiteral("***  E n d e ! ***"));
    };
    try {
        Schritte();
    } catch (...) {
        ende();
        showInformation(QStringLiteral("Der Vorgang konnte nicht korrekt beendet werden !\r\n"
                                       "Spielen Sie die Datensicherung ein und wiederholen Sie den Vorgang!"));
        throw;
    }
    ende();
    showInformation(QStringLiteral("Bitte stellen Sie Ihren PC auf die neue Währung ein !"));
    return true;
}

// Swaps two numbers in up to three passes over a parking number. With old currency 1 and new
// currency 3, the pairs (NEUEWA, ALTEWA) are (999, 3), (3, 1) and (1, 999). Moving 3 straight to 1
// would mix both groups under one number, with no way to tell them apart afterwards. Without
// mitAlterNummer the middle pass is left out, and no pass is run for the old currency's number.
void HWUmstellung::nummern(kh::db::Query& statement, bool mitAlterNummer, const QString& letzterTeil)
{
    // Takes the number to write first and the number to look for second; swapping the arguments
    // would turn the renumbering round.
    const auto setzen = [&statement](qint64 neu, qint64 alt) {
        statement.setParam(QStringLiteral("NEUEWA"), neu);
        statement.setParam(QStringLiteral("ALTEWA"), alt);
        statement.ExecSQL();
    };
    const qint64 n = NeueWaehrung.Nummer;
    setzen(ParkNummer, n);
    log(QStringLiteral(".... Part 1"));
    if (mitAlterNummer) {
        setzen(n, AlteWaehrung->Nummer);
        log(QStringLiteral(".... Part 2"));
    }
    setzen(1, ParkNummer);
    log(letzterTeil);
}

bool HWUmstellung::tabelleVorhanden(const QString& name)
{
    return verbindung().catalogue().tables().contains(name, Qt::CaseInsensitive);
}

// Reached through the currency table, so the mark and the step transactions use the same
// connection as that table. Throws when the table has none.
kh::db::Connection& HWUmstellung::verbindung()
{
    kh::db::Connection* conn = m_stamm.TB_Waehrung.connection();
    if (!conn)
        throw TaggedError(QStringLiteral("Keine Verbindung zur Datenbank"));
    return *conn;
}

// KURS is the factor of the old home currency, not of the new one. Starten refuses a factor that
// is not above 0 before it begins the steps.
void HWUmstellung::dividieren(kh::db::Query& statement)
{
    statement.setParam(QStringLiteral("KURS"), AlteWaehrung->Faktor);
    statement.ExecSQL();
}

void HWUmstellung::waehrungstabelle()
{
    log(QStringLiteral("S T A R T"));
    kh::db::Table& t = m_stamm.TB_Waehrung;
    // The after-open rule would take the home currency in the middle of the
    // renumbering; it comes back however the step ends.
    kh::db::HandlersDetached ohneRegel(t, {&kh::db::DataSet::AfterOpen});

    // Kept apart from the table: the loop may rewrite the old home currency's own row, and the
    // divisor must stay the same for the rows after it.
    const double kurs = AlteWaehrung->Faktor;
    try {
        waehrungenUmstellen(t, kurs);
    } catch (...) {
        // The rolled-back rows must not stay in the dataset.
        if (t.isEditing())
            t.Cancel();
        t.Close();
        throw;
    }
}

// Converts the factors first and swaps the numbers second. Rows flagged WA_EUROKZ keep their
// factor, and so do the others unless the new currency carries the flag. With an old factor of 2,
// a row at 3 becomes 1.5, and the old home currency's own row, if not flagged, becomes 1. Expects
// the caller to hold the transaction and to clean up the dataset after an error.
void HWUmstellung::waehrungenUmstellen(kh::db::Table& t, double kurs)
{
    t.Open();
    t.First();
    while (!t.Eof()) {
        if (!feld(t, "WA_EUROKZ").asBoolean()) {
            t.Edit();
            if (NeueWaehrung.EuroKZ)
                feld(t, "WA_FAKTOR").setValue(BereinigtXNK(5, feld(t, "WA_FAKTOR").asFloat() / kurs));
            t.Post();
        }
        t.Next();
    }
    const qint64 n = NeueWaehrung.Nummer;
    const auto umnummern = [&t](qint64 nummer) {
        t.Edit();
        feld(t, "WA_NR").setValue(nummer);
        t.Post();
    };
    const auto suchen = [&t](qint64 nummer) {
        // Without this check a failed search would let the next umnummern write to whatever row
        // happens to be current.
        if (!t.Locate(QStringLiteral("WA_NR"), nummer))
            throw TaggedError(QStringLiteral("Währung %1 nicht gefunden").arg(nummer));
    };
    // With new currency 3, the first row goes to 999, row 3 becomes 1, and row 999 becomes 3.
    // Parking first frees number 1 before it is given away. Each row is searched for anew because
    // umnummern writes to the current row.
    t.First();
    umnummern(ParkNummer);
    suchen(n);
    umnummern(1);
    suchen(ParkNummer);
    umnummern(n);
    t.Close();
}

void HWUmstellung::Schritte()
{
    TDMBASIS& b = m_basis;
    struct Schritt
    {
        // Main articles and document lines hand their errors on as they come.
        const char* tag;
        std::function<void()> lauf;
    };
    // The position in this list is what the stored mark counts. Inserting, removing or reordering
    // steps would make a mark left by an interrupted change point at the wrong step, so that one
    // is skipped or run twice.
    const std::vector<Schritt> schritte{
        {"HWU-(10) ", [this] { waehrungstabelle(); }},
        {"HWU-(12) ",
         [&] {
             log(QStringLiteral("Start Kundenumstellung"));
             // When customers are not to be converted, the step still runs and is counted, which
             // keeps the positions of the later steps fixed.
             if (KundenUmsetzen)
                 nummern(b.SQL_KD, false, QStringLiteral(".... Part 2"));
         }},
        {"HWU-(14) ",
         [&] {
             log(QStringLiteral("Start Lieferantenumstellung"));
             if (LieferantenUmsetzen)
                 nummern(b.SQL_LF, false, QStringLiteral(".... Part 3"));
         }},
        {"HWU-(16) ",
         [&] {
             log(QStringLiteral("Start Belegumstellung"));
             nummern(b.SQL_BE, true, QStringLiteral(".... Part 3"));
         }},
        {"HWU-(28) ",
         [&] {
             log(QStringLiteral("Start Kassenbuch Umstellung"));
             // A tenant without a cash book has no cash-book days to renumber.
             if (tabelleVorhanden(QStringLiteral("KASSENTAGE")))
                 nummern(b.SQL_KASSE, true, QStringLiteral(".... Part 3"));
         }},
        {"HWU-(26) ",
         [&] {
             log(QStringLiteral("Start Zahlungen Umstellung"));
             nummern(b.SQL_ZAHL, true, QStringLiteral(".... Part 3"));
         }},
        {"HWU-(22) ",
         [&] {
             log(QStringLiteral("Start Pfandartenumstellung"));
             dividieren(b.SQL_PF);
         }},
        {"HWU-(24) ",
         [&] {
             log(QStringLiteral("Start DSD-Daten Umstellung"));
             dividieren(b.SQL_GP);
         }},
        {"HWU-(18) ",
         [&] {
             log(QStringLiteral("Start Partie/Lagerumstellung"));
             dividieren(b.SQL_ART);
         }},
        {nullptr,
         [&] {
             log(QStringLiteral("Start Hauptartikelumstellung"));
             dividieren(b.SQL_HA);
         }},
        {"HWU-(20) ",
         [&] {
             log(QStringLiteral("Start Adress/Artikelumstellung"));
             dividieren(b.SQL_AA);
         }},
        {nullptr,
         [&] {
             log(QStringLiteral("Start Belegpositionsumstellung"));
             dividieren(b.SQL_BPOS);
         }},
    };
    kh::db::Connection& conn = verbindung();
    const int anzahl = int(schritte.size());
    // A count of 3 resumes at index 3, the document renumbering. After index i the mark stores i +
    // 1; after the last one, index 11, it is removed, so the next activation finds no pending
    // change.
    for (int i = ErledigteSchritte; i < anzahl; ++i) {
        const Schritt& s = schritte[size_t(i)];
        kh::db::Transaction tx(conn);
        if (s.tag)
            withTag(QString::fromLatin1(s.tag), s.lauf);
        else
            s.lauf();
        // The mark goes with the step: both are stored, or neither.
        if (i + 1 < anzahl)
            hwumStandSchreiben(conn, {*AlteWaehrung, NeueWaehrung, i + 1});
        else
            hwumStandLoeschen(conn);
        tx.commit();
        // Raised only after the commit, so a step that failed is not counted as done.
        ErledigteSchritte = i + 1;
    }
}

// A run that includes the first step leaves the table closed, so it is opened here. After a
// resumed run that skipped that step, or no run at all, it may still be open and is refreshed
// instead.
void HWUmstellung::Schliessen()
{
    kh::db::Table& waehrung = m_stamm.TB_Waehrung;
    if (waehrung.Active())
        waehrung.Refresh();
    else
        waehrung.Open();
}

} // namespace kh
