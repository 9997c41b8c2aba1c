/*
 * Maintains the user rows behind an open data set: their menu and single rights, their password
 * and the path of their directory. The four functions that store, copy or reset rights all go
 * through storeRights, which refuses the superuser's row and posts the change. Single rights
 * travel as a line of 0 and 1, with the position in the line identifying the right.
 * takeTypedPassword differs in that it only fills the field and leaves posting to the caller.
 */
#include "core/app/UserAdmin.h"

#include "core/app/PasswordHash.h"
#include "core/app/Prompts.h"
#include "core/app/UserRights.h"
#include "core/db/DataSet.h"

#include <QDir>

namespace kh {

namespace {

using kh::db::DataSet;

const QString Rechte = QStringLiteral("US_RECHTE");
const QString Einstellungen = QStringLiteral("US_EINSTELLUNGEN");

// A row already in edit or insert state is left in it, so Edit() is not called a second time.
void editUnlessEditing(DataSet& users)
{
    if (!users.isEditing())
        users.Edit();
}

// The two flags say which fields to write, because an empty text is a real value: resetRights uses
// it to clear both. For the superuser's row the function returns false before anything is changed.
bool storeRights(DataSet& users, const QString& rechte, const QString& einstellungen, bool setRechte,
                 bool setEinstellungen)
{
    if (isSuperuserRow(users))
        return false;
    editUnlessEditing(users);
    if (setRechte)
        users.FieldByName(Rechte).setAsString(rechte);
    if (setEinstellungen)
        users.FieldByName(Einstellungen).setAsString(einstellungen);
    users.Post();
    return true;
}

} // namespace

// The index of a caption is the position of its switch in the stored line, so captions must not be
// moved; unused positions keep the placeholder.
const QStringList& singleRightCaptions()
{
    static const QStringList captions = [] {
        QStringList c(SingleRightCount, QStringLiteral("** frei **"));
        c[0] = QStringLiteral("Belege löschen");
        c[1] = QStringLiteral("Belege freigeben");
        c[2] = QStringLiteral("Belege umwandeln");
        c[5] = QStringLiteral("Zahlungen löschen");
        c[7] = QStringLiteral("Partien löschen");
        c[15] = QStringLiteral("Termine/Notizen");
        c[16] = QStringLiteral("EXCEL-Export");
        c[17] = QStringLiteral("Drucken in PDF / Text");
        c[18] = QStringLiteral("E-Mail-Versand");
        c[19] = QStringLiteral("Reportdesigner");
        return c;
    }();
    return captions;
}

// Lists locked entries only, one per line, such as "12-Text" for number 12. An empty memo
// therefore means that nothing is locked.
QString menuRightsMemo(const QList<RightsNode>& nodes)
{
    QString memo;
    for (const RightsNode& node : nodes)
        if (node.locked)
            memo += QString::number(node.number) + u'-' + node.text + QStringLiteral("\r\n");
    return memo;
}

QString singleRightsText(const QList<bool>& switches)
{
    QString line;
    for (const bool on : switches)
        line += on ? u'1' : u'0';
    return line;
}

// Reads back what singleRightsText writes: "101" turns on switches 0 and 2. Positions missing from
// a short line stay off, surplus characters are ignored, and any character other than 1 counts as
// off.
QList<bool> singleRightSwitches(const QString& einstellungenMemo)
{
    const QString line = singleRightsLine(einstellungenMemo).trimmed();
    QList<bool> switches(SingleRightCount, false);
    for (int i = 0; i < SingleRightCount && i < line.size(); ++i)
        switches[i] = line.at(i) == u'1';
    return switches;
}

bool isSuperuserRow(DataSet& users)
{
    // Active() is tested first so that no field is read from a closed data set.
    return users.Active() && users.FieldByName(QStringLiteral("US_BEDNAME")).asString().trimmed() == SuperuserName;
}

bool storeMenuRights(DataSet& users, const QString& rechteMemo)
{
    return storeRights(users, rechteMemo, QString(), true, false);
}

bool storeSingleRights(DataSet& users, const QString& einstellungen)
{
    return storeRights(users, QString(), einstellungen, false, true);
}

// Both source values are read before storeRights puts the target row into edit state.
bool copyRights(DataSet& users, DataSet& source)
{
    return storeRights(users, source.FieldByName(Rechte).asString(), source.FieldByName(Einstellungen).asString(),
                       true, true);
}

bool resetRights(DataSet& users)
{
    return storeRights(users, QString(), QString(), true, true);
}

// An empty entry on an existing row means that the stored password stays. A new row has none to
// keep, so there the user is told and Abort stops the operation.
void takeTypedPassword(DataSet& users, const QString& typed)
{
    if (!typed.isEmpty()) {
        users.FieldByName(QStringLiteral("US_PASSWORD")).setAsString(hashPassword(typed));
        return;
    }
    if (users.State() == kh::db::DataSetState::Insert) {
        showInformation(QStringLiteral("Bitte ein Passwort eingeben !"));
        throw kh::db::Abort();
    }
}

// Only composes the path; no directory is created here.
QString userDirectoryOf(DataSet& users, const QString& userBaseDirectory)
{
    return QDir(userBaseDirectory)
        .filePath(userDirectoryName(users.FieldByName(QStringLiteral("US_BEDNAME")).asString()));
}

} // namespace kh
