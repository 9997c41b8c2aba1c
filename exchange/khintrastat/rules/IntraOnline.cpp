/*
 * Builds the XML message of the online declaration, numbers its items from stored counters and
 * places it in the export directory; it also works out the program and the argument for sending.
 * aufbereiten checks the header, writes one segment per wanted direction and saves the result. The
 * order of its steps protects the counters: the parameter row goes into edit before they are read,
 * the message is saved under a temporary name, the new counters are posted, and only then does the
 * file get its final name.
 */
#include "exchange/khintrastat/rules/IntraOnline.h"

#include "exchange/khintrastat/rules/IntraDecimal.h"

#include "core/base/IniFile.h"
#include "core/db/Field.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kh::khintrastat {

namespace {
// Text that is no number gives an empty string without a message, which leaves the verdict to the
// record check of the item.
QString wholeNumber(const QVariant& v)
{
    const std::optional<qint64> n = roundHalfEven(decimalText(v));
    return n ? QString::number(*n) : QString();
}
} // namespace

// One month always gives one name, such as IOM_202405.XML for JahrText 2024 and MonatText 05, so a
// repeated export meets the earlier file.
QString meldungsDatei(const QString& exportDir, const OnlineLauf& lauf)
{
    return QDir(exportDir).filePath(QStringLiteral("IOM_%1%2.XML").arg(lauf.JahrText, lauf.MonatText));
}

// The name is exact to the second; two calls within the same second give the same one.
QString meldungsDateiMitZeit(const QString& exportDir, const QDateTime& now)
{
    return QDir(exportDir).filePath(QStringLiteral("IOM_%1.XML").arg(now.toString(QStringLiteral("yyMMddHHmmss"))));
}

IntraOnline::IntraOnline(TDMINTRASTAT& dm) : m_dm(dm) {}

// datei is filled as soon as the name is chosen, so it can hold a name although the result is
// false. Exceptions are passed on to the caller.
bool IntraOnline::aufbereiten(OnlineLauf& lauf, const OnlineKopf& kopf, const QString& exportDir, QString& datei)
{
    m_dropped = 0;
    // Read once, so that the protocol, a timed file name and the message all use the same moment.
    const QDateTime now = uhr ? uhr() : QDateTime::currentDateTime();
    kh::db::Query& ol = m_dm.Qy_OLParameter;
    if (!ol.Active())
        ol.Open();
    ol.CheckBrowseMode();
    auto col = [&ol](const QString& name) { return ol.FieldByName(name).asString().trimmed(); };

    TtsmIntraStat msg;
    msg.uhr = [now] { return now; };

    prot(QStringLiteral("DATUM :") + now.toString(QStringLiteral("dd.MM.yyyy hh:mm")));
    prot(QString());
    const auto& par = lauf.Parameter;
    prot(QStringLiteral("Erh.ID    :") + lauf.ErhebungsID);
    prot(QStringLiteral("Erh.Jahr  :") + lauf.JahrText);
    prot(QStringLiteral("Erh.Monat :") + lauf.MonatText);
    prot(QStringLiteral("Gesch.Art :") + par[1]);
    prot(QStringLiteral("Bundesland:") + par[2]);
    prot(QStringLiteral("ULand     :") + par[3]);
    prot(QStringLiteral("StatVEingang:") + par[4]);
    prot(QStringLiteral("StatVAusgang:") + par[5]);
    prot(QStringLiteral("MatEingang  :") + par[6]);
    prot(QStringLiteral("MatAusgang  :") + par[7]);
    prot(QStringLiteral("Bestllregion:") + par[8]);
    prot(QStringLiteral("IDNummer    :") + par[9]);
    prot(QStringLiteral("Berichtseinheit:") + lauf.Berichtseinheit);
    prot(QStringLiteral("Lieferbedingungen:") + par[10]);
    prot(QStringLiteral("Verkehrszweig    :") + par[11]);
    prot(QString());

    datei = meldungsDatei(exportDir, lauf);
    // Without an ueberschreiben handler the answer counts as no, and the export takes the timed
    // name and leaves the existing file alone.
    if (QFileInfo::exists(datei)
        && !(ueberschreiben && ueberschreiben(QStringLiteral("%1 schon vorhanden - überschreiben ?").arg(datei))))
        datei = meldungsDateiMitZeit(exportDir, now);
    prot(datei);
    prot(QString());

    prot(QStringLiteral("Kopfdaten zuweisen"));
    // A test run uses another material number and tells ErzeugeKopf so, but it moves the counters
    // on like any other run.
    const bool test = ol.FieldByName(QStringLiteral("KH_L1")).asBoolean();
    msg.tAbsender.meldID = col(QStringLiteral("KH_A1"));
    msg.tAbsender.name = col(QStringLiteral("KH_A3"));
    msg.tAbsender.plz = col(QStringLiteral("KH_A4"));
    msg.tAbsender.ort = col(QStringLiteral("KH_A5"));
    msg.tAbsender.str = col(QStringLiteral("KH_A6"));
    msg.tAbsender.hausnummer = col(QStringLiteral("KH_A7"));
    msg.tAbsender.persname = col(QStringLiteral("KH_A8"));
    msg.tAbsender.tel = col(QStringLiteral("KH_A9"));
    msg.tEmpfaenger.StaID = kopf.empfaenger;
    msg.tBerichtsEmpf.StaID = kopf.berichtsempfaenger;
    msg.tBerichtsEmpf.Materialnr = test ? QStringLiteral("XGTEST") : col(QStringLiteral("KH_A2"));
    msg.tBerichtsEmpf.BerichtseinheitsID = col(QStringLiteral("KH_A12"));
    msg.tBerichtsEmpf.Bemerkungen = kopf.bemerkung;
    // Trimming serves only the test for blank; an id that is given goes in as it stands.
    msg.tErhebung.ErhID = kopf.erhebungsId.trimmed().isEmpty() ? QStringLiteral("0035") : kopf.erhebungsId;
    msg.tErhebung.ErhJahr = lauf.JahrText;
    msg.tErhebung.ErhMonat = lauf.MonatText;

    prot(QStringLiteral("Kopfdaten RecordCheck"));
    // Checked before Edit, so a refused header leaves the row and its counters untouched and needs
    // no cancel.
    if (!msg.PruefeKopf()) {
        for (const QString& f : msg.Fehlliste)
            prot(f);
        prot(QStringLiteral("Abbruch Export"));
        return false;
    }

    // From here to the stored counters the online row is ours alone.
    ol.Edit();
    // Keeps cancel from acting on a row that has already been stored.
    bool posted = false;
    auto cancel = [&] {
        if (!posted)
            ol.Cancel();
    };
    try {
        // Read after Edit, so that no other change comes between reading and storing. They hold
        // the last number used: with 41 stored, the first item gets 42.
        lauf.ZaehlerEingang = int(ol.FieldByName(QStringLiteral("KH_I1")).asInteger());
        lauf.ZaehlerVersendung = int(ol.FieldByName(QStringLiteral("KH_I2")).asInteger());

        msg.ErzeugeKopf(test);
        int zaehlerE = lauf.ZaehlerEingang, zaehlerV = lauf.ZaehlerVersendung;
        // One segment: the item fields both directions share, then the
        // direction's own; a row that fails its check is left out, its
        // number used up.
        auto segment = [&](const char* richtung, kh::db::Query& view, int& zaehler, auto& p, auto eigene,
                           bool (TtsmIntraStat::*pruefe)(), void (TtsmIntraStat::*schreibe)()) {
            msg.tVerkehrsRichtung.Verkehrsrichtung = QLatin1String(richtung);
            msg.tVerkehrsRichtung.BezugsJahr = lauf.JahrText;
            msg.tVerkehrsRichtung.BezugsMonat = lauf.MonatText;
            if (*richtung == 'E')
                msg.BeginneEingang();
            else
                msg.BeginneVersendung();
            for (const IntraZeile& z : TDMINTRASTAT::zeilen(view)) {
                ++zaehler;
                // p is the single position record of msg and serves every row, so each field must
                // be set anew or it keeps the value of the row before.
                p.Belegnummer = QString::number(zaehler);
                p.Geschaeftsart = par[1].left(2);
                p.Verkehrszweig = par[11].left(1);
                eigene(z);
                p.Warenbezeichnung = z.bezeichnung;
                // Cut to length, where the disk file refuses a code of the wrong length: 123456789
                // goes out as 12345678.
                p.Warennummer = z.warenNummer.left(8);
                p.Eigenmasse = wholeNumber(z.gewicht);
                p.Rechnungsbetrag = wholeNumber(z.gesamtbetrag);
                // Taken from the amount already rounded, so the two values agree.
                p.StatistischerWert = p.Rechnungsbetrag.str();
                p.MengeInBesondererME = QStringLiteral("0");
                if ((msg.*pruefe)()) {
                    (msg.*schreibe)();
                } else {
                    for (const QString& f : msg.Fehlliste)
                        prot(f);
                    ++m_dropped;
                }
            }
        };
        // Wish and row count must both hold; a direction without rows opens no segment and keeps
        // its counter.
        const bool mitE = lauf.MitEingang && lauf.AnzahlEingang > 0;
        const bool mitV = lauf.MitVersendung && lauf.AnzahlVersendung > 0;
        if (mitE) {
            prot(QStringLiteral("Positionsdaten EINGANG-Check"));
            auto& p = msg.tPositionEingang;
            segment("E", m_dm.QY_INTRASTAT_EK, zaehlerE, p, [&](const IntraZeile& z) {
                p.Versendungsland = z.land;
                p.Ursprungsland = z.uLand;
                p.Bestimmungsregion = par[8].left(2);
            }, &TtsmIntraStat::PruefeEingang, &TtsmIntraStat::SchreibeEingang);
        }
        if (mitV) {
            prot(QStringLiteral("Positionsdaten AUSGANG-Check"));
            auto& p = msg.tPositionAusgang;
            segment("V", m_dm.QY_INTRASTAT_VK, zaehlerV, p, [&](const IntraZeile& z) {
                p.Bestimmungsland = z.land;
                p.Ursprungsregion = z.uRegion.left(2);
            }, &TtsmIntraStat::PruefeVersendung, &TtsmIntraStat::SchreibeVersendung);
        }
        if (m_dropped > 0)
            prot(QStringLiteral("%1 Positionen nicht gemeldet").arg(m_dropped));

        // The message beside its place first; a failed write leaves nothing.
        const QString temp = datei + QStringLiteral(".tmp");
        // speichern, when set, writes in place of the message's own method. The counters are not
        // posted yet, so a failure here uses up no numbers.
        const bool ok = speichern ? speichern(msg, temp) : msg.Speichern(temp);
        if (!ok) {
            QFile::remove(temp);
            prot(QStringLiteral("%1 nicht geschrieben: %2").arg(datei, msg.fehler()));
            prot(QStringLiteral("Abbruch Export"));
            cancel();
            return false;
        }
        if (mitE)
            ol.FieldByName(QStringLiteral("KH_I1")).setValue(zaehlerE);
        if (mitV)
            ol.FieldByName(QStringLiteral("KH_I2")).setValue(zaehlerV);
        // Posted before the rename: if that fails, some numbers are skipped, but no finished file
        // can carry numbers the row does not know of.
        ol.Post();
        posted = true;
        lauf.ZaehlerEingang = zaehlerE;
        lauf.ZaehlerVersendung = zaehlerV;
        // QFile::rename does not replace an existing file, so the old one has to go first.
        if (QFileInfo::exists(datei))
            QFile::remove(datei);
        if (!QFile::rename(temp, datei)) {
            QFile::remove(temp);
            prot(QStringLiteral("%1 konnte nicht angelegt werden").arg(datei));
            prot(QStringLiteral("Abbruch Export"));
            return false;
        }
    } catch (...) {
        // Before Post this gives the row back with its old counters; afterwards it does nothing.
        cancel();
        throw;
    }
    prot(QStringLiteral("Export beendet"));
    return true;
}

QString senderProgramm(const QString& programDir)
{
    const QString ini = QDir(programDir).filePath(QStringLiteral("KHINTRASTAT.INI"));
    QString sender;
    if (QFileInfo::exists(ini))
        sender = IniFile(ini).readString(QStringLiteral("Online"), QStringLiteral("Sender"), QString()).trimmed();
    // A missing INI file, a missing entry and a blank one all lead here.
    if (sender.isEmpty())
        sender = QStringLiteral("TSMINTRACONNECT.EXE");
    // A full path is taken as it stands, a bare name is placed in programDir. Whether the program
    // exists is not checked.
    return QDir::isAbsolutePath(sender) ? sender : QDir(programDir).filePath(sender);
}

QString senderArgument(const QString& exportDir)
{
    QString d = QDir::toNativeSeparators(QDir::cleanPath(exportDir));
    if (!d.endsWith(QDir::separator()))
        d += QDir::separator();
    return d;
}

} // namespace kh::khintrastat
