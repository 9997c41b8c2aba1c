#pragma once
// One EDI run without widgets: preparation (converter or XML), the data
// check, the export to the customer's file, the closing (documents marked,
// list counter moved on) and the mail hand-over. The window feeds it the
// values of its controls and shows its protocol panes.

#include "exchange/khedi/edi/EdiXml.h"
#include "exchange/khedi/edi/TDMEDI.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QSaveFile;

namespace kh::db { class DataSet; }

namespace kh::khedi {

// The current row of EDIKUNDEN.
struct EdiKunde
{
    qint64 kdNr = 0;
    QString name, plz, ort, iln, stNummer, ustId, kdNummer, lfNummer, email;
    QString header, dateiname, exportpfad, referenz, suffix, typ;
    bool mitRL = false;
    int vonRL = 0, bisRL = 0, lastRL = 0;
    QDate rlDatum;
};
EdiKunde readKunde(kh::db::DataSet& kunden);

// The values of the window's controls a run reads.
struct EdiEingaben
{
    bool xml = false;
    QDate vonDatum, bisDatum, rlDatum;
    int rlNummer = 0;
    QString rlTyp = QStringLiteral("393");
    QString dateiname;           // as typed
    QString exportDir;           // the Parameter page's directory
    QList<qint64> kunden;        // XML: the selected customers in selection order
};

// What the mail composer is handed.
struct EdiMail
{
    QString subject, directory, recipient, attachment, body, mask;
};

// The progress window of a loop: start shows it, step sets its text and
// says whether the user asked to stop, finish hides it.
struct EdiProgress
{
    std::function<void(const QString& caption, int count)> start;
    std::function<bool(const QString& text)> step;
    std::function<void()> finish;
};

inline const QString kTrennlinie = QString(45, QLatin1Char('-'));

// Writes the list file's bytes in blocks of 64 KiB under a temporary name and
// renames the file when complete; throws when that fails (no file under the
// name then, an earlier one stays). beforeCommit runs between the bytes and
// the rename.
void saveListFile(QByteArrayView bytes, const QString& target,
                  const std::function<void(QSaveFile&)>& beforeCommit = {});

QStringList PruefeBeleg(const EdiBeleg& b);
// The findings of one line (empty when it has none).
QStringList PruefePosition(const EdiPosition& p);

class EdiRun
{
public:
    EdiRun(TDMEDI& dm, QString programDir, QString tenantExportDir, QString logDir = {});

    TDMEDI& dm() { return m_dm; }

    bool InitKonverter(const EdiKunde& kunde, const EdiEingaben& e);
    bool InitXML(const EdiEingaben& e);

    // Step 1: preparation and the documents; false after "Abbruch - oder Parameter fehlerhaft".
    bool Aufbereiten(const EdiKunde* kunde, const EdiEingaben& e);
    // Step 2: the check protocol.
    void Pruefen();
    // Step 3: false after its message; throws "EDI-(16) ..." when writing failed.
    bool Exportieren(const EdiKunde* kunde, const EdiEingaben& e);
    // Step 5.
    bool Abschliessen();
    // Step 6.
    EdiMail Mail(const EdiKunde& kunde, const QString& exportDir, const QDate& heute = QDate::currentDate()) const;

    QStringList RE_PROT, RE_EDI;
    QString ausgabeDatei = QStringLiteral("EDIText.TXT");
    QString exportVerzeichnis;
    EdiXmlSettings xml;
    EdiProgress progress;
    // Runs between writing the bytes and the rename of the list file, or of
    // each XML document's file (a failure there keeps the old file).
    std::function<void(QSaveFile&)> beforeCommit;

private:
    void selectionProtocol();
    bool step(const QString& text);
    QStringList gs1Fehler();

    TDMEDI& m_dm;
    QString m_programDir, m_tenantExportDir, m_logDir;
};

} // namespace kh::khedi
