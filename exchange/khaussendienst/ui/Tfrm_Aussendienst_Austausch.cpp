// The field-sales window's import files, the head office's imports and the
// payment pages.
#include "exchange/khaussendienst/ui/Tfrm_Aussendienst.h"

#include "exchange/khaussendienst/rules/AussendienstExport.h"
#include "exchange/khaussendienst/rules/AussendienstImport.h"
#include "exchange/khaussendienst/ui/AussendienstSpalten.h"

#include "exchange/common/ExchangeProtocol.h"
#include "exchange/common/ui/DocumentImportPane.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/db/Connection.h"
#include "core/ui/TFrm_Abbruch.h"
#include "core/ui/UiServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace kh::khaussendienst {

namespace {

// Shown by both head office imports when a run breaks: the master data import shows it from its
// catch block, the invoice import when the result comes back as failed.
const QString kFehlerhaft = QStringLiteral(
    "Das Einlesen war fehlerhaft !\r\n\r\nPrüfen Sie Ihren Datenbestand und spielen Sie wenn notwendig\r\n"
    "die letzte gültige Datensicherung ein !");

} // namespace

// ---------------------------------------------------------------- import files

void Tfrm_Aussendienst::SB_IMPopenClick()
{
    // A directory that fails the check ends the click here, so the pane keeps whatever state it
    // had.
    if (!verzeichnisOk(DE_IMPORT->text()))
        return;
    kh::runTagged(QStringLiteral("AUSSENDIENST-(12) "), [&] { m_importFiles->open(importDir()); });
}

void Tfrm_Aussendienst::SB_ImpCloseClick()
{
    kh::runTagged(QStringLiteral("AUSSENDIENST-(14) "), [&] { m_importFiles->close(); });
}

void Tfrm_Aussendienst::SB_IMPeraseClick()
{
    // SB_IMPLesenClick also ends in this method after a completed read, so this question is what
    // stands between an import and the removal of its files.
    if (!kh::askYesNo(QStringLiteral("Importtabelle jetzt löschen ?")))
        return;
    kh::runTagged(QStringLiteral("AUSSENDIENST-(22) "), [&] {
        // The pane has to let go of the files before the loop below removes them; an open file
        // cannot be deleted on Windows.
        m_importFiles->release();
        m_importFiles->show();
        Protokoll(0, Zeitstempel(QStringLiteral("Löschen Inporttabelle")));
        try {
            for (const auto& [name, text] : {std::pair{kh::exchange::kHeaderFile, QStringLiteral("BELEG")},
                                             std::pair{kh::exchange::kLineFile, QStringLiteral("BELEGPOS")},
                                             std::pair{kZahlungFile, QStringLiteral("ZAHLUNGEN")}}) {
                // The path is looked up anew for each table. A file that is not there and a file
                // that could not be removed both end as "nicht gelöscht", and the loop goes on to
                // the next one either way.
                const QString path = kh::exchange::findExchangeFile(importDir(), name);
                const bool weg = !path.isEmpty() && QFile::remove(path);
                Protokoll(0, text + (weg ? QStringLiteral(" gelöscht") : QStringLiteral(" nicht gelöscht")));
            }
        } catch (...) {
            // The protocol gets its closing line here, then the exception travels on so that
            // runTagged still sees it under tag 22.
            Protokoll(0, Zeitstempel(QStringLiteral("Fehler beim Löschen der Importtabellen")));
            throw;
        }
        Protokoll(0, Zeitstempel(QStringLiteral("Löschen Inporttabelle beendet")));
    });
}

void Tfrm_Aussendienst::SB_SATZERASEClick()
{
    kh::runTagged(QStringLiteral("AUSSENDIENST-(42) "), [&] { m_importFiles->eraseDocument(); });
}

void Tfrm_Aussendienst::SB_IMPTestClick()
{
    // The error tag is handed over as an argument, because this call is not wrapped in runTagged
    // like its neighbours.
    m_importFiles->check(m_dm.DB(), kRichtung, kArt, CB_IMP_ERA->isChecked(), QStringLiteral("AUSSENDIENST-(30) "));
}

// ---------------------------------------------------------------- head office imports

void Tfrm_Aussendienst::btnImpStammdatenClick()
{
    if (!kh::askYesNo(QStringLiteral("Mit Datenimport beginnen ?")))
        return;
    if (!verzeichnisOk(DE_IMPORT->text()))
        return;
    kh::runTagged(QStringLiteral("AUSSENDIENST-(50) "), [&] {
        // Indexed by the position that stammdatenImport reports, which counts from 1. The order
        // here must therefore follow the order of its steps, and a further step needs an entry
        // here and a smaller factor than 20 in the progress below.
        static const char* const texte[] = {"Kundenimport", "Hauptartikelimport", "Pfandartenimport", "Preisimport",
                                            "Lieferadressenimport"};
        try {
            kh::AbbruchLauf lauf(QStringLiteral("Export/Import"), QStringLiteral("Stammdaten werden eingelesen"));
            // Called back with the result of a step and its position. Position 3, for example,
            // picks texte[2], "Pfandartenimport", and moves the bar to 60; position 5 reaches 100.
            // A missing file is logged and still advances the bar.
            stammdatenImport(m_dm.DB(), importDir(), [&](const StammImportErgebnis& r, int position) {
                if (!r.vorhanden) {
                    Protokoll(0, r.datei + QStringLiteral(" nicht vorhanden"));
                } else {
                    Protokoll(0, Zeitstempel(QStringLiteral(" Starte Import ") + r.datei));
                    // The arg calls bind to the second literal alone, so the time stamp in front
                    // is not searched for placeholders.
                    Protokoll(0, Zeitstempel(QStringLiteral("-Import beendet")) + QStringLiteral("\nNeue Datensätze: %1\nVorhandene Datensätze: %2")
                                                                                       .arg(r.neu)
                                                                                       .arg(r.vorhandene));
                }
                lauf.Text(QString::fromLatin1(texte[position - 1]));
                lauf.Schritt(20 * position);
            });
        } catch (...) {
            // The user sees the failure and the pointer to the protocol first; the rethrow then
            // passes the cause to runTagged and skips the closing message below, which would
            // otherwise appear twice.
            kh::showError(kFehlerhaft);
            Protokoll(0, Zeitstempel(QStringLiteral("-Import fehlerhaft")));
            kh::showInformation(QStringLiteral("Der Import der Stammdaten wurde beendet.\r\nBitte überprüfen sie das Protokoll!"));
            throw;
        }
        kh::showInformation(QStringLiteral("Der Import der Stammdaten wurde beendet.\r\nBitte überprüfen sie das Protokoll!"));
    });
}

void Tfrm_Aussendienst::SB_IMPLesenClick()
{
    if (!m_importFiles->isOpen()) {
        kh::showInformation(QStringLiteral("Erst die Importtabelle öffnen !"));
        return;
    }
    if (!verzeichnisOk(DE_IMPORT->text()) || !kh::askYesNo(QStringLiteral("Mit Datenimport beginnen ?")))
        return;
    // Set by the last statement of the block below, so a read that ended in an exception does not
    // lead to the deletion question at the end.
    bool gelesen = false;
    kh::runTagged(QStringLiteral("AUSSENDIENST-(20) "), [&] {
        Protokoll(0, Zeitstempel(QStringLiteral("-Import gestartet")));
        // The invoices, their lines and their payments come from one export run.
        m_importFiles->release();
        // The order of the names fixes the indexes used below: set[0] holds the invoices, set[1]
        // their lines, set[2] the payments. The pane released its hold on the files just before,
        // so the readers open them afresh.
        std::vector<std::unique_ptr<kh::exchange::ExchangeReader>> set =
            kh::exchange::openImportSet(importDir(), {kh::exchange::kHeaderFile, kh::exchange::kLineFile, kZahlungFile});
        kh::exchange::ImportOptions o;
        o.user = m_start.user();
        o.salesOptions = salesOptions();
        kh::exchange::ImportResult r;
        {
            // The inner block ends the progress display before any result message is shown. The
            // result is declared outside it because it is evaluated afterwards.
            kh::AbbruchLauf lauf(QStringLiteral("Export/Import"), QStringLiteral("Belege werden eingelesen"));
            // Whole percent by integer division: 3 of 8 gives 37. A total of 0 reports 0 instead
            // of dividing by it. The lambda holds a reference to lauf, so these options must not
            // be used for another import once the block is left.
            o.progress = [&](int done, int total) { lauf.Schritt(total > 0 ? 100 * done / total : 0); };
            r = belegImport(m_dm.DB(), *set[0], *set[1], *set[2], o);
        }
        // Destroys the readers, so that they no longer hold the files when the deletion at the end
        // of this method wants to remove them.
        set.clear();
        for (const QString& line : r.log)
            Protokoll(0, line);
        // Tested before failed, so a run that booked nothing shows the first protocol line instead
        // of the general error text. With an empty log, value(0) yields an empty string rather
        // than an invalid access.
        if (r.nothingBooked) {
            kh::showInformation(r.log.value(0));
        } else if (r.failed) {
            kh::showError(kFehlerhaft);
            Protokoll(0, Zeitstempel(r.error));
        } else {
            Protokoll(0, Zeitstempel(QStringLiteral("-Import beendet")));
        }
        gelesen = true;
    });
    m_importFiles->close();
    viewOeffnen();
    // SB_IMPeraseClick asks its own question before it removes anything, so the user can still
    // keep the files.
    if (gelesen)
        SB_IMPeraseClick();
}

// ---------------------------------------------------------------- payments

void Tfrm_Aussendienst::SB_ZahlExportClick()
{
    kh::runTagged(QStringLiteral("AUSSENDIENST-(52) "), [&] {
        // The combo box carries the representative's number as item data, and its visible text is
        // the name. No selection gives an empty string.
        const QString nr = DBLC_ZahlungExportMitarbeiter->currentData().toString();
        if (nr.isEmpty()) {
            kh::showInformation(QStringLiteral("Bitte erst einen Mitarbeiter auswählen"));
            return;
        }
        // Despite its name, the where member holds a complete SELECT here: it is run as it stands,
        // and btnExportZahlungenClick wraps the same text as a subquery.
        const kh::exchange::SqlCondition q = offeneZahlungen(nr.toLongLong());
        std::vector<QVariantMap> rows;
        kh::db::Rows z = m_dm.DB().select(q.where, q.params);
        while (z.next()) {
            QVariantMap m;
            // Copies exactly the columns listed in kZahlSpalten, the same list that fill uses for
            // the grid. A column added there must also be delivered by the query.
            for (const Spalte& s : kZahlSpalten)
                m.insert(QLatin1String(s.field), z.value(z.indexOf(QLatin1String(s.field))));
            rows.push_back(m);
        }
        fill(DBGU_ZAHLUNGEN, rows, kZahlSpalten);
    });
}

void Tfrm_Aussendienst::btnExportZahlungenClick()
{
    const QString nr = DBLC_ZahlungExportMitarbeiter->currentData().toString();
    if (nr.isEmpty()) {
        kh::showInformation(QStringLiteral("Bitte erst einen Mitarbeiter auswählen"));
        return;
    }
    const QString name = DBLC_ZahlungExportMitarbeiter->currentText();
    Protokoll(0, Zeitstempel(QStringLiteral("Begin Zahlungsexport")));
    kh::runTagged(QStringLiteral("AUSSENDIENST-(54) "), [&] {
        const kh::exchange::SqlCondition q = offeneZahlungen(nr.toLongLong());
        // Counts over the same query that fills the grid, so the number in the question comes from
        // the database now and not from a grid that may be empty or belong to another
        // representative.
        const int count =
            m_dm.DB().selectValue(QStringLiteral("SELECT COUNT(*) FROM (") + q.where + QStringLiteral(") x"), q.params).toInt();
        if (count == 0) {
            kh::prompts().show(kh::PromptKind::Warning, QString(),
                               QStringLiteral("Es wurden keine neuen Zahlungen für den Mitarbeiter \"%1\" gefunden!").arg(name),
                               kh::PromptOk);
            return;
        }
        if (!kh::askYesNo(QStringLiteral("Wollen sie den Export von Zahlungsdaten für den Mitarbeiter \"%1\" starten?\r\n\r\n"
                                         "Es wurden insg. %2 neue Zahlung(en) gefunden.")
                              .arg(name)
                              .arg(count)))
            return;
        // The second question comes up only if a payment file is already in the export directory;
        // without one, the && skips it.
        if (!kh::exchange::findExchangeFile(exportDir(), kZahlungFile).isEmpty()
            && !kh::askYesNo(QStringLiteral("Es ist noch eine Exportdatei vorhanden. Wenn Sie fortfahren wird diese "
                                            "überschrieben.\r\n\r\nWollen sie fortfahren?")))
            return;
        // The export gets the representative's number, not the rows in the grid. Its callback lets
        // pending events run, which keeps the window painting during a long export.
        const ZahlungsExportErgebnis r = zahlungsExport(m_dm.DB(), exportDir(), nr.toLongLong(),
                                                        [](qint64) { QCoreApplication::processEvents(); });
        for (const QString& line : r.log)
            Protokoll(0, line);
        kh::showInformation(QStringLiteral("Export abgeschlossen!\r\n\r\nExportdatei: ") + QDir::toNativeSeparators(r.datei));
    });
    // The returns above leave just the lambda, so this line and the emptied grid also follow when
    // nothing was found or the user declined.
    Protokoll(0, Zeitstempel(QStringLiteral("Ende Zahlungsexport")));
    DBGU_ZAHLUNGEN->setRowCount(0);
}

bool Tfrm_Aussendienst::ZahlungsdateiVorhanden()
{
    // Reports a missing file itself, with the full path expected, so callers simply return on
    // false. The path is assembled by hand in the message because the lookup has none to give.
    if (!kh::exchange::findExchangeFile(importDir(), kZahlungFile).isEmpty())
        return true;
    kh::showError(QStringLiteral("Die Zahlungsimport Datei wurde nicht gefunden.\r\n\r\n")
                  + QDir::toNativeSeparators(QDir(importDir()).filePath(kZahlungFile + kh::exchange::kFileSuffix)));
    return false;
}

void Tfrm_Aussendienst::SB_ImpZahlungenClick()
{
    kh::runTagged(QStringLiteral("AUSSENDIENST-(62) "), [&] {
        if (!ZahlungsdateiVorhanden())
            return;
        kh::exchange::ExchangeReader file(kh::exchange::findExchangeFile(importDir(), kZahlungFile));
        const std::vector<kh::exchange::ExchangeRecord> rows = file.rows();
        fill(DBG_ImpZahlungen, recordsOf(rows), kImpZahlSpalten);
        // Stores the source row of each record in its first cell, where DBN_ZahlungLoeschenClick
        // picks it up as the key. This relies on fill keeping the order of rows and creating an
        // item in column 0.
        for (int r = 0; r < int(rows.size()); ++r)
            DBG_ImpZahlungen->item(r, 0)->setData(Qt::UserRole, rows[size_t(r)].sourceRow());
        if (!rows.empty())
            DBG_ImpZahlungen->setCurrentCell(0, 0);
    });
}

void Tfrm_Aussendienst::DBN_ZahlungLoeschenClick()
{
    kh::runTagged(QStringLiteral("AUSSENDIENST-(62) "), [&] {
        const int row = DBG_ImpZahlungen->currentRow();
        const QString path = kh::exchange::findExchangeFile(importDir(), kZahlungFile);
        // The question stands last, so it is not asked when no row is current or the file has
        // gone.
        if (row < 0 || !DBG_ImpZahlungen->item(row, 0) || path.isEmpty() || !kh::askYesNo(QStringLiteral("Datensatz löschen ?")))
            return;
        kh::exchange::ExchangeReader file(path);
        // Deletes by the stored source row, not by the grid position. If the grid holds keys 11,
        // 12 and 13 and the middle row goes, position 1 then shows key 13, and the next deletion
        // there still hits the right record. The grid row is removed after the file change, so an
        // exception leaves it visible.
        file.changeInOneTransaction({{QStringLiteral("DELETE FROM {table} WHERE ") + kh::exchange::kSourceRow + QStringLiteral(" = ?"),
                                      {DBG_ImpZahlungen->item(row, 0)->data(Qt::UserRole)}}});
        DBG_ImpZahlungen->removeRow(row);
    });
}

void Tfrm_Aussendienst::btnAussendienstImportZahlungenClick()
{
    if (!ZahlungsdateiVorhanden() || !kh::askYesNo(QStringLiteral("Mit Datenimport beginnen ?\r\n\r\n")))
        return;
    kh::runTagged(QStringLiteral("AUSSENDIENST-(60) "), [&] {
        // With no rows there is no current payment, so the navigator's deletion does nothing until
        // the file is loaded again.
        DBG_ImpZahlungen->setRowCount(0);
        kh::exchange::ExchangeReader file(kh::exchange::findExchangeFile(importDir(), kZahlungFile));
        Protokoll(1, Zeitstempel(QStringLiteral(" Start Import Zahlungen")));
        const ZahlungsImportErgebnis r = zahlungsImport(m_dm.DB(), *m_op, file, m_start.user(), m_hooks.zahlungskontrolle);
        // The log is written out before r.fehler is thrown, so the protocol keeps the lines of a
        // failed run. Payment import messages go to protocol 1, those of the other exchanges in
        // these methods to protocol 0.
        for (const QString& line : r.log)
            Protokoll(1, line);
        Protokoll(1, Zeitstempel(QStringLiteral(" Ende Import Zahlungen")));
        if (!r.fehler.isEmpty())
            throw kh::TaggedError(r.fehler);
        if (r.nichtsGebucht)
            kh::showInformation(r.log.value(0));
    });
}

void Tfrm_Aussendienst::SB_ZAEraseClick()
{
    kh::runTagged(QStringLiteral("AUSSENDIENST-(62) "), [&] {
        if (!ZahlungsdateiVorhanden() || !kh::askYesNo(QStringLiteral("Importdatei jetzt löschen")))
            return;
        DBG_ImpZahlungen->setRowCount(0);
        const QString path = kh::exchange::findExchangeFile(importDir(), kZahlungFile);
        if (QFile::remove(path))
            Protokoll(1, Zeitstempel(QStringLiteral(" Importdatei gelöscht")));
        else
            kh::showInformation(QDir::toNativeSeparators(path) + QStringLiteral(" konnte nicht gelöscht werden\r\nBitte manuell versuchen"));
    });
}

// Goes through the filter button's handler, and only while a filter is set, so a page change
// without one leaves the selection alone.
void Tfrm_Aussendienst::pgcAussendienstChange()
{
    // The payment import sees every invoice.
    if (pgcAussendienst->currentWidget() == TS_AussendienstImportZahlungen && m_selection.filtered)
        bt_FilterClick();
}

} // namespace kh::khaussendienst
