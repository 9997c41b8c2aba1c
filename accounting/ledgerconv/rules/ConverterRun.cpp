/*
 * Carries one conversion from the texts of the window to the files on disk. start() stores the
 * settings, checks the input and reads the stored startup data back, then builds a TSource from
 * both, converts, and marks the converted bookings in the source file. In OBE mode the outside
 * converter runs next, which is why Pk.asc and Bu.asc are deleted only after it. RunOutcome is
 * filled step by step, so the caller can tell how far the run came. The functions in RunHooks may
 * be left empty.
 */
#include "accounting/ledgerconv/rules/ConverterRun.h"

#include "accounting/common/formats/KneFiles.h"

#include "accounting/ledgerconv/rules/GdiSource.h"
#include "accounting/ledgerconv/rules/ObeFiles.h"
#include "accounting/ledgerconv/rules/Utils.h"

#include <QDate>
#include <QFile>

namespace kh::ledgerconv {

namespace {

// File names are appended directly to the result, so the separator must be there. An empty path
// stays empty instead of becoming "/".
QString withSlash(const QString& d)
{
    return d.isEmpty() || d.endsWith(QLatin1Char('/')) || d.endsWith(QLatin1Char('\\')) ? d : d + QLatin1Char('/');
}

} // namespace

// These values only feed the settings. They pass through numberOf(), whereas the run in start()
// works with the texts as typed.
TConvertInfo infoFromInput(const WindowInput& in, const TStartupInfo& kept)
{
    TConvertInfo i;
    i.SourceFile = in.source;
    i.DestPath = in.dest;
    i.StartupInfo = kept;
    i.UserTag = in.userTag;
    i.BeraterID = numberOf(in.adviser);
    i.MandantenID = numberOf(in.client);
    i.AbrechnungsID = numberOf(in.batch);
    i.Waehrung = numberOf(in.waehrung);
    i.Sachkontenlaenge = numberOf(in.accountLength);
    i.Konversionsart = in.obe ? QStringLiteral("OBE") : QStringLiteral("KNE");
    return i;
}

RunOutcome ConverterRun::start(const WindowInput& in, const TStartupInfo& kept, const RunHooks& hooks)
{
    RunOutcome out;
    auto status = [&](const QString& s) {
        if (hooks.status)
            hooks.status(s);
    };
    auto enable = [&](bool on) {
        if (hooks.setControlsEnabled)
            hooks.setControlsEnabled(on);
    };
    auto result = [&](const QString& l) {
        out.result << l;
        protocolLine(l);
    };
    QStringList written;
    try {
        protocolLine(Separator);
        protocolLine(QStringLiteral("Konvertierung starten"));
        protocolLine(Separator);
        protocolLine(QStringLiteral("Speichere Einstellungen"));
        // Saving comes before the check, so rejected input is kept in the settings as well.
        SavePreferences(m_programDir, infoFromInput(in, kept));
        enable(false);
        status(QStringLiteral("Konvertierung läuft."));

        QString messages;
        const int year = hooks.currentYear ? hooks.currentYear : QDate::currentDate().year();
        // The check collects its complaints in messages and may put questions to the user. Without
        // an ask service every question counts as answered with yes.
        const bool valid = CheckInput(
            in.source, in.dest, in.userTag, in.accountLength, in.batch, in.client, in.adviser, messages,
            [](const QString& q) { return !services().ask || services().ask(QStringLiteral("Frage"), q); }, year);
        out.inputValid = valid;
        if (!valid) {
            protocolLine(QStringLiteral("Prüfung der Benutzereingaben fehlgeschlagen:"));
            protocolLine(Separator);
            protocolLine(messages.trimmed());
            protocolLine(Separator);
            if (services().message)
                services().message(QStringLiteral("Fehler"), QStringLiteral("Ungültige Eingabe: \n") + messages,
                                   MessageIcon::Warning);
        } else {
            // Must come before Convert(), which reads the version text once and writes it into all
            // KNE headers.
            kne::SetVersionText(in.accountLength.toInt());
            TConvertInfo run;
            // Reads back the stored startup data, such as the Damo directory and DeleteSource. The
            // fields set below replace stored values with those of the window; Waehrung is not
            // among them and stays as read.
            if (!GetStartupInfo(m_programDir, run))
                throw EInvalidStartupInfo(QStringLiteral("Es wurden keine gültigen Startupinformationen gefunden."));
            run.SourceFile = in.source;
            run.DestPath = withSlash(in.dest);
            run.StartupInfo.DamoPath = withSlash(run.StartupInfo.DamoPath);
            run.Sachkontenlaenge = in.accountLength;
            run.Konversionsart = in.obe ? QStringLiteral("OBE") : QStringLiteral("KNE");
            run.UserTag = in.userTag;
            run.BeraterID = in.adviser;
            run.MandantenID = in.client;
            run.AbrechnungsID = in.batch;
            // The last two digits of the batch number are the booking year: 01225 gives 25.
            // TSource compares them with the year digits of each booking date.
            run.Abrechnungsjahr = in.batch.right(2);

            std::unique_ptr<TSource> source;
            try {
                source = std::make_unique<TSource>(run, m_variant == Variant::Ziron);
            } catch (const SourceOpenError& e) {
                ShowErrorBox(QStringLiteral("GDISource"), QStringLiteral("TSource.Create()"),
                             QStringLiteral("\n") + e.what + QStringLiteral("\n") + e.message, false);
            }
            status(QStringLiteral("Erzeugen der Zwischendateien..."));
            result(QStringLiteral("Parameter"));
            result(QStringLiteral("========="));
            result(QStringLiteral("Quelldatei     = <%1>").arg(run.SourceFile));
            result(QStringLiteral("Zielpfad       = <%1>").arg(run.DestPath));
            result(QStringLiteral("Bedienerkürzel = <%1>").arg(run.UserTag));
            result(QStringLiteral("Mandantennr.   = <%1>").arg(run.MandantenID));
            result(QStringLiteral("Abrechnungsnr. = <%1>").arg(run.AbrechnungsID));
            result(in.obe ? QStringLiteral("Konvertierung  = <OBE>") : QStringLiteral("Konvertierung  = <KNE>"));
            result(QString());
            result(QStringLiteral("Phase 1"));
            result(QStringLiteral("======="));

            const bool converted = source->Convert();
            out.result << source->result();
            out.converted = converted;
            // When the conversion fails, nothing is marked and the batch number is not counted up,
            // so the same batch can be started again.
            if (converted) {
                // The order of this list matters: 0 and 1 are Pk.asc and Bu.asc, removed under
                // DeleteSource; from 2 on come the KNE files, removed after an OBE run.
                written = source->writtenFiles();
                const QByteArray bytes = source->sourceBytes();
                const QList<int> lines = source->convertedLines();
                // Bytes and line indexes are copied out above because they are still needed for
                // the marking after source is gone.
                source.reset();
                protocolLine(Separator);
                protocolLine(QStringLiteral("Markiere Buchungssätze als bereits verwendet in Quelldatei..."));
                // A failed marking only gives a warning, as the converted files are already in
                // place. The bookings then still stand as [Bu] in the source.
                out.marked = MarkBookingsUsed(run.SourceFile, bytes, lines);
                protocolLine(Separator);
                if (!out.marked) {
                    const QString w =
                        QStringLiteral("Warnung: Konnte konvertierte Buchungssätze nicht als verwendet markieren.");
                    protocolLine(w);
                    protocolLine(Separator);
                    out.result << w;
                }
                if (in.obe) {
                    status(QStringLiteral("Weiterverarbeiten der Zwischendateien..."));
                    protocolLine(QStringLiteral("Weiterverarbeiten der Zwischendateien..."));
                    int exitCode = 0;
                    QString report;
                    if (hooks.outside) {
                        hooks.outside(run.StartupInfo.DamoPath, run.DestPath, exitCode, report);
                    } else {
                        OutsideConverter damo(run.StartupInfo.DamoPath, run.DestPath);
                        const OutsideResult r = damo.RunAndWait();
                        exitCode = r.exitCode;
                        report = r.report;
                    }
                    out.result << QStringLiteral("Phase 2") << QStringLiteral("=======")
                               << QStringLiteral("Damo-Exitcode %1").arg(exitCode);
                    QString rep = report;
                    // Without this cut the split below would add an empty line at the end.
                    if (rep.endsWith(QLatin1String("\r\n")))
                        rep.chop(2);
                    out.result << rep.split(QStringLiteral("\r\n"));
                    out.result << QString() << QString();
                }
                // The intermediate files are deleted once they served, as the batch file did.
                if (run.StartupInfo.DeleteSource) {
                    QFile::remove(written.value(0));
                    QFile::remove(written.value(1));
                }
                if (hooks.showResult)
                    hooks.showResult(out.result);
                // The next batch number is stored together with the values of this run. DestPath
                // goes back to the text as typed, so the added slash does not reach the settings.
                out.newBatch = NextAbrechnungsnummer(run.AbrechnungsID);
                TConvertInfo next = run;
                next.AbrechnungsID = out.newBatch;
                next.DestPath = in.dest;
                if (!SavePreferences(m_programDir, next) && services().message)
                    services().message(QStringLiteral("Fehler"), QStringLiteral("Fehler beim Speichern der Einstellungen."),
                                       MessageIcon::Warning);
                if (run.StartupInfo.DeleteSource)
                    QFile::remove(run.DestPath + QStringLiteral("Execute.bat"));
            }
        }
        enable(true);
        status(QStringLiteral("Bereit."));
        // OBE mode keeps the outside converter's files: the KNE files of this run go.
        if (out.converted && in.obe)
            for (int i = 2; i < written.size(); ++i)
                QFile::remove(written[i]);
        protocolLine(Separator);
        protocolLine(QStringLiteral("Konvertierung beendet"));
        protocolLine(Separator);
    } catch (const ProgramEnd&) {
        // This handler stands first so that the general one below can never swallow the end of the
        // program.
        throw;
    } catch (const std::exception& e) {
        ShowErrorBox(QStringLiteral("Main"), QStringLiteral("TWndMain.btStartClick()"),
                     QStringLiteral("Unbekannte Ausnahme.\n") + QString::fromUtf8(e.what()), false);
    }
    return out;
}

} // namespace kh::ledgerconv
