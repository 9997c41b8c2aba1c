/*
 * Prepares an EDI run and checks its data before anything is exported. Aufbereiten loads the
 * issuer's data, fills the shared parameters in the data module through InitKonverter or InitXML,
 * and then opens the documents. Pruefen walks the opened documents and their lines and collects
 * findings in RE_PROT without changing data. Parameters, queries and protocol lists persist
 * between the steps, so Pruefen depends on a preceding Aufbereiten. The two Init methods are also
 * run again by the export.
 */
#include "exchange/khedi/edi/EdiRun.h"

#include "exchange/khedi/edi/EdiFormat.h"

#include "core/app/Prompts.h"
#include "core/base/GlobalUserFiles.h"
#include "core/base/RecordLayout.h"
#include "core/db/Connection.h"
#include "core/db/DataSet.h"
#include "core/db/Dialect.h"
#include "core/db/Field.h"
#include "core/db/Query.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <stdexcept>

namespace kh::khedi {

// Columns missing from the query leave the struct's defaults in place: empty text, 0, false or an
// invalid date.
EdiKunde readKunde(kh::db::DataSet& k)
{
    const auto t = [&k](const char* n) {
        kh::db::Field* f = k.FindField(QLatin1String(n));
        return f ? f->asString() : QString();
    };
    const auto i = [&k](const char* n) {
        kh::db::Field* f = k.FindField(QLatin1String(n));
        return f ? int(f->asInteger()) : 0;
    };
    EdiKunde r;
    r.kdNr = i("KD_NR");
    r.name = t("NAME");
    r.plz = t("PLZ");
    r.ort = t("ORT");
    r.iln = t("ILN");
    r.stNummer = t("STNUMMER");
    r.ustId = t("USTID");
    r.kdNummer = t("KDNUMMER");
    r.lfNummer = t("LFNUMMER");
    r.email = t("EMAIL");
    r.header = t("HEADER");
    r.dateiname = t("DATEINAME");
    r.exportpfad = t("EXPORTPFAD");
    r.referenz = t("REFERENZ");
    r.suffix = t("SUFFIX");
    r.typ = t("TYP");
    if (kh::db::Field* f = k.FindField(QStringLiteral("MITRL")))
        r.mitRL = f->asBoolean();
    r.vonRL = i("VONRL");
    r.bisRL = i("BISRL");
    r.lastRL = i("LASTRL");
    if (kh::db::Field* f = k.FindField(QStringLiteral("RLDATUM")))
        r.rlDatum = f->asDate();
    return r;
}

// The document's own ILN is mandatory, while the delivery ILN is checked only when present.
// Findings add up: document 5 with no ILN and a net of zero yields "5 - ILN fehlt" and "5 - Netto
// = 0".
QStringList PruefeBeleg(const EdiBeleg& b)
{
    QStringList out;
    const QString nr = QString::number(b.nummer);
    if (b.iln.isEmpty())
        out << nr + QStringLiteral(" - ILN fehlt");
    else if (!glnValid(b.iln))
        out << nr + QStringLiteral(" - ILN ungültig");
    if (!b.lIln.isEmpty() && !glnValid(b.lIln))
        out << nr + QStringLiteral(" - ILN ungültig");
    if (b.netto.isZero())
        out << nr + QStringLiteral(" - Netto = 0");
    return out;
}

QStringList PruefePosition(const EdiPosition& p)
{
    QString first, second;
    bool flagged = false;
    if (p.eancode.isEmpty()) {
        first = QStringLiteral("-A: EAN fehlt");
        flagged = true;
    } else if (!eanValid(p.eancode)) {
        first = QStringLiteral("-A: EAN ungültig");
        flagged = true;
    }
    // Measures the untrimmed text, so trailing blanks count towards the 30 characters.
    if (p.bezeichnung.size() > 30) {
        first = first.isEmpty() ? QStringLiteral("-A: Bezeichnung zu lang") : first + QStringLiteral("/Bezeichnung zu lang");
        flagged = true;
    }
    // Only lines of type "A" need the customer's article record; other types skip this block even
    // when aaFound is false.
    if (p.posart == QLatin1String("A")) {
        if (!p.aaFound) {
            second = QStringLiteral("-AA: Adress/Artikel-Info fehlt");
            flagged = true;
        } else if (p.aaArtikel.isEmpty() || p.aaEan.isEmpty()) {
            second = QStringLiteral("-AA: Adress/Artikel-Info fehlerhaft");
            flagged = true;
        }
        // Stands outside the chain above, so a record lacking its article number but holding a bad
        // EAN gets both findings. This one joins the "-A" text, not the "-AA" text.
        if (!p.aaEan.isEmpty() && !eanValid(p.aaEan)) {
            first = first.isEmpty() ? QStringLiteral("-A: EAN ungültig") : first + QStringLiteral("/EAN ungültig");
            flagged = true;
        }
    }
    if (!flagged)
        return {};
    QStringList out{QString::number(p.posnr) + QLatin1Char('.') + p.hauptartikel.trimmed() + QLatin1Char('/')
                    + p.bezeichnung.trimmed()};
    if (!first.trimmed().isEmpty())
        out << first;
    if (!second.trimmed().isEmpty())
        out << second;
    return out;
}

EdiRun::EdiRun(TDMEDI& dm, QString programDir, QString tenantExportDir, QString logDir)
    : m_dm(dm), m_programDir(std::move(programDir)), m_tenantExportDir(std::move(tenantExportDir)), m_logDir(std::move(logDir))
{
}

// Without a step callback the answer is false, so a run without a progress window goes through to
// its end.
bool EdiRun::step(const QString& text)
{
    return progress.step ? progress.step(text) : false;
}

// Refills the shared parameters from customer row and window values, then decides whether the run
// may go on. It returns false for an unknown converter, an invalid list number, a declined repeat
// or an exception. The parameters are overwritten even then, so a failed call does not bring back
// the previous run's values.
bool EdiRun::InitKonverter(const EdiKunde& k, const EdiEingaben& e)
{
    try {
        EdiRunParams& p = m_dm.params;
        // Resets all parameters first, so nothing of an earlier customer or an XML run carries
        // over.
        p = {};
        p.vonDatum = e.vonDatum;
        p.bisDatum = e.bisDatum;
        p.lastRL = k.lastRL;
        p.kundenNr = k.kdNr;
        p.kundenName = k.name;
        p.kdNummer = k.kdNummer;
        p.lfNummer = k.lfNummer;
        p.kundenOrt = k.name + QLatin1Char(',') + k.plz + QLatin1Char(' ') + k.ort;
        // The suffix is expected without its dot: "edi" becomes ".edi", a blank one becomes
        // ".TXT".
        p.suffix = k.suffix.trimmed().isEmpty() ? QStringLiteral(".TXT") : QLatin1Char('.') + k.suffix.trimmed();
        p.mitRL = k.mitRL;
        p.typ = k.typ.left(3);
        if (p.typ == QLatin1String("SEE"))
            p.dateFormat = QStringLiteral("yyyyMMdd");
        else if (p.typ == QLatin1String("RWE"))
            p.dateFormat = QStringLiteral("dd.MM.yyyy");
        p.neueRL = e.rlNummer;
        p.rlDatum = e.rlDatum;
        p.rlTyp = e.rlTyp.left(3);
        p.exportDateiname = e.dateiname;
        p.ilnRES = m_dm.firma().iln;
        p.ilnREE.clear();
        ausgabeDatei = outputFileName(e.dateiname, k.suffix, k.mitRL, p.neueRL);
        exportVerzeichnis = e.exportDir;

        bool ok = p.typ == QLatin1String("SEE") || p.typ == QLatin1String("VMR") || p.typ == QLatin1String("RWE");
        if (ok) {
            // A new list passes silently and an invalid number stops the run. For a repeat, the
            // user's answer itself becomes the result.
            switch (checkListNumber(p.neueRL, p.lastRL)) {
            case ListNumberCheck::Invalid:
                showInformation(QStringLiteral("RL-Nummer ist ungültig !"));
                ok = false;
                break;
            case ListNumberCheck::Repeat:
                ok = askYesNo(QStringLiteral("Sie haben die Absicht eine Rechnungsliste zu wiederholen !\r\nIst das richtig ?"));
                break;
            case ListNumberCheck::NewList:
                break;
            }
        }
        // Cleared and rewritten even when ok is false, so the protocol shows the values that led
        // to the refusal.
        RE_PROT.clear();
        RE_EDI.clear();
        selectionProtocol();
        return ok;
    } catch (const std::exception&) {
        return false;
    }
}

// Appends to RE_PROT from the shared parameters, so these must be filled and the list cleared
// beforehand. An XML run has no list number or target file name and ends after the short block.
void EdiRun::selectionProtocol()
{
    const EdiRunParams& p = m_dm.params;
    const auto d = [](const QDate& x) { return x.toString(QStringLiteral("dd.MM.yyyy")); };
    RE_PROT << QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy-hh:mm")) << QStringLiteral("Selektionskriterien ")
            << kTrennlinie << QStringLiteral("Von Datum    : ") + d(p.vonDatum) << QStringLiteral("Bis Datum    : ") + d(p.bisDatum);
    if (p.typ == QLatin1String("XML")) {
        RE_PROT << QStringLiteral("Konverter    : XML") << QStringLiteral("Ausgabe auf  : ") + xml.exportDir << kTrennlinie;
        return;
    }
    RE_PROT << QStringLiteral("Letzte RL-Nr : ") + QString::number(p.lastRL)
            << QStringLiteral("Neue RL-Nr   : ") + QString::number(p.neueRL) << QStringLiteral("RE-Datum     : ") + d(p.rlDatum)
            << QStringLiteral("EDI-Kunde    : ") + p.kundenName << QStringLiteral("Konverter    : ") + p.typ
            << QStringLiteral("Ausgabe auf  : ") + exportVerzeichnis << QStringLiteral("Dateiname    : ") + ausgabeDatei
            << kTrennlinie << QStringLiteral("ILN RE-Stelle : ") + p.ilnRES << QStringLiteral("ILN RL-Empf.  : ") + p.ilnREE
            << QStringLiteral("ILN Zahl-Empf.: ") + p.ilnRES << QStringLiteral("ILN Zahl-Leist: ") + p.ilnREE << kTrennlinie;
}

// Succeeds only if the settings could be loaded and at least one customer is selected. The
// protocol is written in either case.
bool EdiRun::InitXML(const EdiEingaben& e)
{
    EdiRunParams& p = m_dm.params;
    p = {};
    p.typ = QStringLiteral("XML");
    p.vonDatum = e.vonDatum;
    p.bisDatum = e.bisDatum;
    p.kunden = e.kunden;
    p.ilnRES = m_dm.firma().iln;
    const bool loaded = LadeEDIXML(m_programDir, m_tenantExportDir, xml);
    p.suffix = xml.praefix;
    p.xmlVerzeichnis = xml.exportDir;
    RE_EDI.clear();
    RE_PROT.clear();
    selectionProtocol();
    return loaded && !p.kunden.isEmpty();
}

bool EdiRun::Aufbereiten(const EdiKunde* kunde, const EdiEingaben& e)
{
    RE_PROT.clear();
    m_dm.closeAll();
    try {
        // Has to come before the Init calls, because they copy the issuer's ILN from firma() into
        // the parameters.
        m_dm.openFirma();
    } catch (const std::exception& ex) {
        throw std::runtime_error(std::string("EDI-(12) ") + ex.what());
    }
    // A converter run without a customer counts as failed; the short circuit keeps the null
    // pointer from being dereferenced.
    const bool ok = e.xml ? InitXML(e) : (kunde && InitKonverter(*kunde, e));
    if (!ok) {
        showInformation(QStringLiteral("Abbruch - oder Parameter fehlerhaft"));
        return false;
    }
    try {
        m_dm.openBeleg();
    } catch (const std::exception& ex) {
        throw std::runtime_error(std::string("EDI-(12) ") + ex.what());
    }
    RE_EDI = QStringList{QStringLiteral(" 1. Daten wurden aufbereitet"), QStringLiteral(" 2. überprüfen Sie die Daten"),
                         QStringLiteral(" 3. Sie können die Daten jetzt exportieren")};
    return true;
}

// Header data come first: if one of the five required values is missing, all missing ones are
// listed and the check ends before any document is read. Later findings do not stop the loop, so
// the user gets them in one pass.
void EdiRun::Pruefen()
{
    RE_PROT.clear();
    RE_PROT << QStringLiteral("EDI-Datenprüfung ") + QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy-hh:mm"))
            << kTrennlinie;
    const EdiFirma& f = m_dm.firma();
    const EdiRunParams& p = m_dm.params;
    const bool kopfOk = !f.ustId.isEmpty() && !p.ilnRES.isEmpty() && !p.exportDateiname.trimmed().isEmpty()
                        && !f.steuerNummer.isEmpty() && !p.rlTyp.trimmed().isEmpty();
    if (!kopfOk) {
        RE_PROT << QStringLiteral("Kopfdaten fehlerhaft - siehe Parameter");
        if (f.ustId.isEmpty()) RE_PROT << QStringLiteral("UST-Rechnungsempfänger fehlt");
        if (p.ilnRES.isEmpty()) RE_PROT << QStringLiteral("ILN Rechnungsempfänger fehlt");
        if (f.steuerNummer.isEmpty()) RE_PROT << QStringLiteral("Steuernummer Rechnungsempfänger fehlt");
        if (p.exportDateiname.trimmed().isEmpty()) RE_PROT << QStringLiteral("Dateiname für Exportfehlt");
        if (p.rlTyp.trimmed().isEmpty()) RE_PROT << QStringLiteral("Rechnungslistentyp fehlt");
        RE_PROT << QStringLiteral("A b b r u c h") << kTrennlinie;
        return;
    }
    if (!glnValid(p.ilnRES))
        RE_PROT << p.ilnRES + QStringLiteral(" - ILN ungültig");
    kh::db::Query& q = m_dm.Qy_Beleg();
    // Without open documents the protocol ends after the header check.
    if (!q.Active())
        return;
    try {
        if (progress.start)
            progress.start(QStringLiteral("Datenprüfung"), q.RecordCount());
        for (q.First(); !q.Eof(); q.Next()) {
            const EdiBeleg b = readBeleg(q);
            const QString text = QStringLiteral("Beleg-Nr. :") + QString::number(b.nummer);
            // Asked before anything about this document is logged, so a stop leaves no
            // half-checked document in the protocol.
            if (step(text))
                break;
            RE_PROT << PruefeBeleg(b) << kTrennlinie << text << kTrennlinie;
            m_dm.openBelegpos(b);
            kh::db::Query& pos = m_dm.Qy_Belegpos();
            for (pos.First(); !pos.Eof(); pos.Next()) {
                EdiPosition line = readPosition(pos);
                // Must precede PruefePosition: readPosition leaves aaFound false, and without the
                // lookup each "A" line would be reported as lacking its record.
                m_dm.findAdrArt(line);
                RE_PROT << PruefePosition(line);
            }
        }
    } catch (const std::exception& ex) {
        // The progress window is closed on the error path too, before the exception leaves with
        // its step number.
        if (progress.finish)
            progress.finish();
        throw std::runtime_error(std::string("EDI-(14) ") + ex.what());
    }
    RE_PROT << kTrennlinie;
    if (progress.finish)
        progress.finish();
}

} // namespace kh::khedi
