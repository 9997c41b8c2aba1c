#pragma once
// The data module of the year-end closing ("Jahresabschluss"): the
// validation of the year, the protocol, the first stage (data check and
// backup of the year) and the closing itself. The window holds the controls
// and the protocol display; today is a parameter, so that tests choose it.
//
// The closing refuses while another program is connected ("Datenbank ist
// noch in Benutzung"), checks that again right before its transaction and
// holds the tables it writes exclusively through it; the triggers are off
// for this connection only and come back on whatever happens. Deleting needs
// the backup of the year that this module made ("Bitte zuerst Datencheck +
// Backup durchführen !"). Deletion, marking and the parameter row are one
// transaction; packing follows its commit.

#include "core/db/Query.h"
#include "core/db/StoredProc.h"

#include <QDate>
#include <QStringList>

#include <functional>

namespace kh {

class TDMABSCHLUSS
{
public:
    explicit TDMABSCHLUSS(kh::db::Connection& conn);

    kh::db::Connection& DB;
    kh::db::Query Qy_Parameter;
    kh::db::StoredProc SP_ABSCHLUSSCHECK, SP_ABSCHLUSSDEL, SP_ABSCHLUSSPACK, SP_ABSCHLUSSKZ;

    // Read by Qy_ParameterAfterOpen.
    int AktJahr = 0;
    QDate GJahrVon, GJahrBis, AbgBis;
    int AbgJahr = 0;
    void Qy_ParameterAfterOpen(const QDate& heute);

    // Set by SetAbschlussdaten.
    int Abschlussjahr = 0;
    QDate Abschlussdatum, NeuVon, NeuBis;
    int Loeschjahr = 0;
    bool Loeschen = false;
    // Validates the year (messages as the user sees them) and sets the values.
    bool SetAbschlussdaten(int jahr, bool loeschen, int loeschjahr, const QDate& heute);

    // The protocol.
    QStringList Protokoll;
    std::function<void(const QString&)> protokollZeile;
    void Zeile(const QString& text);
    static QStringList Einleitung();
    static QString Linie();

    // Where the backups go: "<BackupVerzeichnis><Y>".
    QString BackupVerzeichnis;
    QString DatenVerzeichnis;
    QString backupZiel(int jahr) const;
    // Reads the parameter row again after the closing (TDM_DB.ParameterDatenLesen).
    std::function<void()> ParameterDatenLesen;
    // Progress and cancel of the closing ("Jahresabschluss %3d %").
    std::function<bool(int percent)> schritt;

    // "Datencheck + Backup": false when refused or the year is invalid.
    bool DatencheckUndBackup(const QDate& heute, const QDateTime& jetzt);
    // "Abschluss starten" after the question; false when refused. Errors of
    // the closing raise after the end lines were written.
    bool Abschluss(const QDate& heute, const QDateTime& jetzt);

    bool andereBenutzer();
    int gesichertesJahr() const { return m_backupJahr; }

private:
    int m_backupJahr = 0;
};

extern TDMABSCHLUSS* DMABSCHLUSS;

} // namespace kh
