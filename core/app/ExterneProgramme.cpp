/*
 * Reads and writes a list of program entries in an INI section as a count plus keys numbered from
 * 0, and builds the arguments for starting such a program. Reader and writer share the key names,
 * so the two must change together.
 */
#include "core/app/ExterneProgramme.h"

#include "core/base/DwFiles.h"
#include "core/base/IniFile.h"

namespace kh {

namespace {

const QString Abschnitt = QStringLiteral("Frm_ExtProg");
const QString Anzahl = QStringLiteral("Lb_Programme.Items.Count");

QString eintrag(int i)
{
    return QStringLiteral("Lb_Programme.Items.Item") + QString::number(i);
}

} // namespace

QStringList leseExterneProgramme(const QString& iniFile)
{
    const IniFile ini(iniFile);
    QStringList programme;
    const int anzahl = ini.readInteger(Abschnitt, Anzahl, 0);
    for (int i = 0; i < anzahl; ++i)
        programme << ini.readString(Abschnitt, eintrag(i));
    return programme;
}

bool schreibeExterneProgramme(const QString& iniFile, const QStringList& programme)
{
    IniFile ini(iniFile);
    // The old count must be read before it is overwritten, as it tells which keys are left over:
    // going from 5 entries to 3 deletes Item3 and Item4.
    const int vorher = ini.readInteger(Abschnitt, Anzahl, 0);
    if (!ini.writeInteger(Abschnitt, Anzahl, int(programme.size())))
        return false;
    for (int i = 0; i < programme.size(); ++i)
        if (!ini.writeString(Abschnitt, eintrag(i), programme.at(i)))
            return false;
    for (int i = int(programme.size()); i < vorher; ++i)
        ini.deleteKey(Abschnitt, eintrag(i));
    return ini.save();
}

QStringList GetParameter(const QString& datenVerzeichnis, const QString& mandantName)
{
    return {withTrailingSlash(datenVerzeichnis), mandantName};
}

} // namespace kh
