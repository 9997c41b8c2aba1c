#pragma once
// The XML mode: one ISO-8859-1 file per document with the sender block, the
// header columns and the line columns that "EDIXML.INI" lists.

#include <QString>
#include <QStringList>

#include <functional>

class QSaveFile;
namespace kh::db { class DataSet; }

namespace kh::khedi {

class TDMEDI;

// The settings of "EDIXML.INI" in the program directory.
struct EdiXmlSettings
{
    QString exportDir;            // [SYSTEM] EXPDIR, else the tenant's export directory
    QString praefix = QStringLiteral("EDI_");
    QStringList SHSYS, SHBELEG, SHPOS;
};

// false after showing the file's path + " nicht vorhanden" when it is missing.
bool LadeEDIXML(const QString& programDir, const QString& tenantExportDir, EdiXmlSettings& out);

// The escaping of a value: CR LF pairs removed, other control characters a
// blank, the markup characters and everything outside Latin-1 as "&#<code>;".
QString XMLText(const QString& value);

// Output file of the current document: directory, prefix, number, ".xml".
QString XMLDateiname(const EdiXmlSettings& settings, kh::db::DataSet& beleg);

// The document's file as text lines (the lines query holds its lines).
QStringList XMLBelegLines(const TDMEDI& dm, const EdiXmlSettings& settings, kh::db::DataSet& beleg,
                          kh::db::DataSet& positionen);
// Writes the current document's file completely or not at all; throws on
// failure. beforeCommit runs between the bytes and the rename.
void XMLBeleg(TDMEDI& dm, const EdiXmlSettings& settings, kh::db::DataSet& beleg,
              const std::function<void(QSaveFile&)>& beforeCommit = {});

} // namespace kh::khedi
