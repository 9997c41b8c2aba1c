/*
 * Writes one document as an XML file holding the sender block plus the header and line columns
 * picked in an INI file. LadeEDIXML turns that INI into an EdiXmlSettings, which the other
 * functions only read. XMLBeleg drives the export: it takes the document's key from the current
 * header row, has the data module open the matching lines, lets XMLBelegLines build the text, and
 * saves it under the name from XMLDateiname. The sender block comes from dm.firma(), so the
 * company data must be loaded with openFirma beforehand.
 */
#include "exchange/khedi/edi/EdiXml.h"

#include "exchange/khedi/edi/TDMEDI.h"

#include "core/app/Prompts.h"
#include "core/base/IniFile.h"
#include "core/db/DataSet.h"
#include "core/db/Field.h"
#include "core/db/Query.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

namespace kh::khedi {

namespace {

// XMLText turns a quote inside the value into a reference, so the value cannot end the attribute
// early.
QString quoted(const QString& v) { return QLatin1Char('"') + XMLText(v) + QLatin1Char('"'); }

// Case is ignored, so an INI key be_nummer also selects the column BE_NUMMER.
bool listed(const QStringList& keys, const QString& column)
{
    return keys.contains(column, Qt::CaseInsensitive);
}

} // namespace

bool LadeEDIXML(const QString& programDir, const QString& tenantExportDir, EdiXmlSettings& out)
{
    const QString path = QDir(programDir).filePath(QStringLiteral("EDIXML.INI"));
    if (!QFileInfo::exists(path)) {
        showInformation(path + QStringLiteral(" nicht vorhanden"));
        return false;
    }
    const IniFile ini(path);
    // Cleared only once the file is known to exist: a false return leaves the caller's settings as
    // they were, and a true one keeps nothing of an earlier load.
    out = {};
    out.SHSYS = ini.keys(QStringLiteral("SYSTEM"));
    out.SHBELEG = ini.keys(QStringLiteral("BELEG"));
    out.SHPOS = ini.keys(QStringLiteral("BELEGPOS"));
    out.exportDir = ini.readString(QStringLiteral("SYSTEM"), QStringLiteral("EXPDIR")).trimmed();
    if (out.exportDir.isEmpty())
        out.exportDir = tenantExportDir;
    // A blank PRAEFIX counts as a missing one, so the INI cannot switch the prefix off.
    const QString praefix = ini.readString(QStringLiteral("SYSTEM"), QStringLiteral("PRAEFIX")).trimmed();
    out.praefix = praefix.isEmpty() ? QStringLiteral("EDI_") : praefix;
    return true;
}

// For example, A&B #5 becomes A&#38;B &#35;5. Run it once per value: a second pass would escape
// the & and # of the references again.
QString XMLText(const QString& value)
{
    QString v = value;
    // Must come before the loop, which would otherwise turn each pair into two blanks. A lone CR
    // or LF stays and becomes one blank there.
    v.remove(QStringLiteral("\r\n"));
    QString out;
    out.reserve(v.size());
    // Walks code points, not UTF-16 units, so a character stored as a surrogate pair yields one
    // reference: U+1F600 gives &#128512;.
    for (const char32_t u : v.toUcs4()) {
        if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            out += QLatin1Char(' ');
        else if (u == '#' || u == '&' || u == '<' || u == '>' || u == '"' || u > 0xff)
            out += QStringLiteral("&#") + QString::number(quint32(u)) + QLatin1Char(';');
        else
            out += QChar(char16_t(u));
    }
    return out;
}

QString XMLDateiname(const EdiXmlSettings& settings, kh::db::DataSet& beleg)
{
    QString dir = settings.exportDir;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + settings.praefix + beleg.FieldByName(QStringLiteral("BE_NUMMER")).asString() + QStringLiteral(".xml");
}

// Reads beleg at its current row without moving it, but runs through positionen from first to
// last, so a caller must reposition that data set before reading it again.
QStringList XMLBelegLines(const TDMEDI& dm, const EdiXmlSettings& settings, kh::db::DataSet& beleg,
                          kh::db::DataSet& positionen)
{
    const EdiFirma& f = dm.firma();
    QStringList l;
    l << QStringLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>") << QStringLiteral("<VQ-LINVOICE-v1.0>")
      << QStringLiteral("<ABSENDER>") << QStringLiteral("<Adresse NAME=") + quoted(f.adresse) + QStringLiteral("/>")
      << QStringLiteral("<USt-ID UID=") + quoted(f.ustId) + QStringLiteral("/>")
      << QStringLiteral("<GLN ILN=") + quoted(f.iln) + QStringLiteral("/>")
      << QStringLiteral("<SteuerNR SID=") + quoted(f.steuerNummer) + QStringLiteral("/>") << QStringLiteral("</ABSENDER>");
    const auto t = [&beleg](const char* n) { return beleg.FieldByName(QLatin1String(n)).asString(); };
    l << QStringLiteral("<BELEG NR=") + quoted(t("BE_KENNZEICHEN") + t("BE_BELEGART") + t("BE_NUMMER")) + QLatin1Char('>')
      << QStringLiteral(" <BELEGKOPF>") << QStringLiteral("  <METADATA>") << QStringLiteral("   <FIELDS>");
    // Remembers the indexes of the chosen columns, so the ROW attributes below match the FIELD
    // entries in choice and order. That order is the data set's, not the INI's.
    QList<int> kopf;
    for (int i = 0; i < beleg.fieldCount(); ++i)
        if (listed(settings.SHBELEG, beleg.fields(i).name())) {
            kopf << i;
            l << QStringLiteral("<FIELD ATTRNAME=") + quoted(beleg.fields(i).name()) + QStringLiteral("/>");
        }
    l << QStringLiteral("   </FIELDS>") << QStringLiteral("  </METADATA>") << QStringLiteral(" <ROWDATA>");
    QString row = QStringLiteral(" <ROW");
    for (int i : kopf)
        row += QLatin1Char(' ') + beleg.fields(i).name() + QLatin1Char('=') + quoted(beleg.fields(i).asString());
    l << row + QStringLiteral("/>") << QStringLiteral(" </ROWDATA>") << QStringLiteral("</BELEGKOPF>");
    l << QStringLiteral("<BELEGPOS>") << QStringLiteral("  <METADATA>") << QStringLiteral("   <FIELDS>");
    QList<int> pos;
    for (int i = 0; i < positionen.fieldCount(); ++i)
        if (listed(settings.SHPOS, positionen.fields(i).name())) {
            pos << i;
            l << QStringLiteral("<FIELD ATTRNAME=") + quoted(positionen.fields(i).name()) + QStringLiteral("/>");
        }
    l << QStringLiteral("   </FIELDS>") << QStringLiteral("  </METADATA>") << QStringLiteral(" <ROWDATA>");
    // With no line column selected ROWDATA stays empty, instead of holding one ROW without
    // attributes per line.
    if (!pos.isEmpty()) {
        for (positionen.First(); !positionen.Eof(); positionen.Next()) {
            QString r = QStringLiteral("<ROW");
            for (int i : pos)
                r += QLatin1Char(' ') + positionen.fields(i).name() + QLatin1Char('=') + quoted(positionen.fields(i).asString());
            l << r + QStringLiteral("/>");
        }
    }
    l << QStringLiteral(" </ROWDATA>") << QStringLiteral("</BELEGPOS>") << QStringLiteral("</BELEG>")
      << QStringLiteral("</VQ-LINVOICE-v1.0>");
    return l;
}

void XMLBeleg(TDMEDI& dm, const EdiXmlSettings& settings, kh::db::DataSet& beleg,
              const std::function<void(QSaveFile&)>& beforeCommit)
{
    const EdiBeleg b = readBeleg(beleg);
    dm.openBelegpos(b);
    const QStringList lines = XMLBelegLines(dm, settings, beleg, dm.Qy_Belegpos());
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toLatin1() + "\r\n";   // every character above Latin-1 is a reference by now
    const QString name = XMLDateiname(settings, beleg);
    QSaveFile file(name);
    // A short write counts as a failure too, so a truncated file is never committed.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    // Runs only after all bytes are written. If the hook throws, commit is not reached and
    // QSaveFile discards its temporary file, leaving an existing target untouched.
    if (written && beforeCommit)
        beforeCommit(file);
    if (!written || !file.commit())
        throw std::runtime_error((name + QStringLiteral(" nicht geschrieben: ") + file.errorString()).toStdString());
}

} // namespace kh::khedi
