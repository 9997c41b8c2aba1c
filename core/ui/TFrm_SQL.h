#pragma once
// The text window "SQL-Script": shows, edits, loads and saves an SQL script
// or any text (GetSQLScript, GetInfoText), or shows a memo field of a record
// read-only (GetMemoInfo). Script files are Windows-1252 unless they start
// with a UTF-8 byte-order mark; a text Windows-1252 cannot hold is saved as
// UTF-8 with the mark.

#include <QDialog>
#include <QString>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

namespace kh::db { class DataSet; }

namespace kh {

class TFrm_SQL : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_SQL(QWidget* parent = nullptr);

    QPlainTextEdit* Memo = nullptr;   // plain text, both scroll bars, no wrap
    QPlainTextEdit* DBMemo = nullptr; // a memo field, read-only
    QPushButton* SB_Speichern = nullptr;
    QPushButton* SB_Laden = nullptr;
    QPushButton* SB_Uebernehmen = nullptr;
    QPushButton* SB_Schliessen = nullptr;

    // Set by "Übernehmen", cleared by "schließen".
    bool Uebernommen = false;
    // Directory the file dialogs start in (the tenant's SQL directory) and
    // the file name the save dialog proposes.
    QString Verzeichnis;
    QString Dateiname;

    // Shows the read-only memo instead of the plain one.
    void zeigeDBMemo(const QString& text);

    void SpeichernClick();
    void LadenClick();
    void UebernehmenClick();
    void SchliessenClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString chooseFile(bool save);
};

// Reads a script file (Windows-1252, or UTF-8 after a byte-order mark).
QString ladeTextdatei(const QString& path);
// Writes text with CR LF line ends; false when the file could not be written.
bool speichereTextdatei(const QString& path, const QString& text);

// Shows the lines under the caption "SQL -[name]". result: the edited text
// when "Übernehmen" was pressed, otherwise the given lines unchanged.
void GetSQLScript(const QStringList& zeilen, const QString& name, QString& result);
// Shows the lines under the caption "Info".
void GetInfoText(const QStringList& zeilen);
// Shows a text file for editing under its name as caption: loaded as
// ladeTextdatei reads it, saved by "Übernehmen" as speichereTextdatei writes
// it (a missing file starts empty). True when the file was saved.
bool ZeigeTextDatei(const QString& path);
// Shows the memo field of the current record read-only under the caption "Info".
void GetMemoInfo(kh::db::DataSet& quelle, const QString& feld);

} // namespace kh
