/*
 * Decides whether an export run may start and builds texts for it. The checks return at the first
 * failure, so the user sees one message at a time; an empty string means that all passed.
 */
#include "exchange/khams/rules/AmsLauf.h"

#include <QDir>
#include <QFileInfo>

namespace kh::khams {

namespace {
QString kurz(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }
} // namespace

QString laufPruefen(const LaufEingaben& e)
{
    // Equal dates pass, so a run over a single day is allowed.
    if (e.bis < e.von)
        return QString::fromUtf8("Der ausgewählte Zeitraum ist nicht gültig.\r\nDas Startdatum ist größer als das "
                                 "Endedatum!\r\nStartdatum:  %1\r\nEndedatum:  %2\r\n\r\nWählen Sie einen anderen Zeitraum.")
            .arg(kurz(e.von), kurz(e.bis));
    if (!e.ernte && !e.verkauf)
        return QString::fromUtf8("Sie haben keine Art der Datenaufbereitung gewählt (Ernte / Verkauf)\r\n\r\nWählen Sie "
                                 "mindestens eine Ausgabedatei!");
    // A path that names a plain file is refused as well, not only one that does not exist.
    if (e.verzeichnis.isEmpty() || !QFileInfo(e.verzeichnis).isDir())
        return QString::fromUtf8("Das Verzeichnis %1 existiert nicht!\r\nWählen Sie ein anderes Ausgabeverzeichnis!")
            .arg(e.verzeichnis);
    if (e.erzeuger == 0)
        return QString::fromUtf8("Bitte wählen Sie erst einen oder mehrere Erzeuger aus,\r\nbevor Sie die Ernte-Datei "
                                 "erzeugen.");
    return {};
}

QString laufKopfzeile(const QDateTime& jetzt, const QDate& von, const QDate& bis, const QString& verzeichnis)
{
    return kurz(jetzt.date()) + QLatin1Char('-') + jetzt.time().toString(QStringLiteral("hh:mm")) + QStringLiteral(" | ")
        + kurz(von) + QLatin1Char('-') + kurz(bis) + QStringLiteral(" | ") + verzeichnis;
}

QString mitTrenner(const QString& dir)
{
    // Either kind of slash counts as a separator. "out" becomes "out/", "out/" stays, and an empty
    // text stays empty so that it does not turn into the root directory.
    if (dir.isEmpty() || dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\')))
        return dir;
    return dir + QLatin1Char('/');
}

} // namespace kh::khams
