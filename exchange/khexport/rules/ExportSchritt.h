#pragma once
// The export step of KHEXPORT: the format page with its options, the file
// extension they give, the target path, the checks before a run and the run
// itself. dBase and FoxPro tables are dBASE III tables (Windows-1252); the
// text, workbook, document, HTML and XML files come from the grid export's
// writers. Every file is written under a temporary name and renamed when
// complete: a refused or failed run leaves no file.

#include "core/export/GridExport.h"

#include <QString>

namespace kh::db {
class DataSet;
}

namespace kh::khexport {

enum class ExportTyp { DBase = 0, Text = 1, Excel = 2, Word = 3, Html = 4, Xml = 5 };

struct ExportOptionen
{
    ExportTyp typ = ExportTyp::DBase;
    int dbaseTyp = 0;         // "dBase", "Foxpro"
    int textTyp = 0;          // "TEXT-Datei", "CSV-Datei"
    int trenn = -1;           // "Komma", "Strich", "Semikolon", "Leerzeichen", "Tab"; -1 none
    bool textQuoted = false;  // "Texte in Hochkomma"
    bool textColumn = false;  // "Feldnamen im Header"
    int excelTyp = 1;         // "97-2003", "2007"
    bool excelQuer = false;   // "Landscape"
    int wordTyp = 1;
    bool wordQuer = false;
    QString htmlTitel = QStringLiteral("HTML-Export");
    bool htmlColumn = false;  // "Mit Spaltenüberschrift"
};

// The extension label: ".DBF", ".TXT"/".CSV", ".XLSX", ".DOCX", ".HTM", ".XML".
QString dateiEndung(const ExportOptionen& o);
// The separator of a choice; none chosen: the pipe.
QChar trennzeichen(int trenn);
// The target directory with a path separator, the trimmed file name and the trimmed extension.
QString zielPfad(const QString& verzeichnis, const QString& dateiname, const QString& endung);

enum class ExportPruefung { Ok, NichtOffen, KeineDaten, KeinName, Vorhanden };
// The checks before a run, in their order.
ExportPruefung exportPruefen(db::DataSet& ergebnis, const QString& dateiname, const QString& ziel);
// The message of a check that failed.
QString pruefungsText(ExportPruefung p);

// dBASE columns of a result: names cut to ten characters and made unique.
struct DbfSpalte
{
    int feld = 0;   // field index in the result
    char type = 'C';
    QString name;
    int width = 0, decimals = 0;
};
std::vector<DbfSpalte> dbfSpalten(db::DataSet& ergebnis);

struct ExportErgebnis
{
    int saetze = 0;
    int gekuerzt = 0;   // dBASE: texts cut to their column
};

// Writes the open result to ziel. step: record number per row (progress).
// Throws on failure; no file is left then.
ExportErgebnis exportieren(db::DataSet& ergebnis, const ExportOptionen& o, const QString& ziel,
                           const std::function<void(int)>& step = {});

// The closing message of a written file.
QString abschlussText(const ExportErgebnis& e);

} // namespace kh::khexport
