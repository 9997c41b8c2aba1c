#pragma once
// "System": what support needs to know about an installation in one
// window: the program's version information, the tenant's directories and
// fiscal year, the structure file's and procedure script's dates, the
// database version check, the [SYSTEM] switches, machine data, the server's
// connected users, the protocol, users and record locks of the tenant, the
// user directory's files and a size analysis of the working directories.
// The gathering itself lives in core/app/SystemInformation.

#include "core/ui/TFrm_Standard.h"

#include <QHash>
#include <QString>

#include <memory>

class QFormLayout;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;
class TDM_DB;
class TDMREORG;

namespace kh::db { class Query; }

namespace kh {

class DBGrid;
class DBNavigator;

class TFrm_System : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_System(TDM_DB& dm, TDMREORG& reorg, QWidget* parent = nullptr);
    ~TFrm_System() override;

    // The value fields by their labels ("Versionsnummer", "KHPROCEDURE.SQL", "Local", ...).
    QHash<QString, QLineEdit*> Felder;
    QString feld(const QString& label) const;

    QPushButton* SB_Refresh = nullptr;
    QTabWidget* PG1 = nullptr;
    QPlainTextEdit* MM_DBCheck = nullptr;
    QPlainTextEdit* MM_INI = nullptr;
    std::unique_ptr<kh::db::Query> Qy_DBSystem, Qy_DBUser, Qy_Protokoll, Qy_Benutzer, Qy_Locking;
    DBGrid* GR_DBSystem = nullptr;
    DBGrid* GR_DBUser = nullptr;
    DBGrid* GR_Protokoll = nullptr;
    DBGrid* GR_Benutzer = nullptr;
    DBGrid* GR_Locking = nullptr;
    DBNavigator* NV_Protokoll = nullptr;
    DBNavigator* NV_Benutzer = nullptr;
    DBNavigator* NV_Locking = nullptr;
    QPushButton* SB_ProtokollLoeschen = nullptr;
    QPushButton* SB_2 = nullptr;  // "Locking löschen"
    QListWidget* LB_Dateien = nullptr;
    QTextEdit* RE_Datei = nullptr;
    QPushButton* SB_1 = nullptr;  // "Datei laden"
    QPushButton* SB_3 = nullptr;  // "Datei löschen"
    QPlainTextEdit* MM_Analyse = nullptr;
    QPushButton* SB_Analyse = nullptr;

    void FormActivate() override;
    void FormClose() override;
    void PG1Change(int page);
    void SB_RefreshClick();
    void SB_2Click();
    void SB_1Click();
    void SB_3Click();
    void SB_AnalyseClick();

private:
    QLineEdit* neuesFeld(QFormLayout* form, const QString& label);
    void fuellen();
    void fuellenDateien();
    void setze(const QString& label, const QString& value);

    TDM_DB& m_dm;
    TDMREORG& m_reorg;
    bool m_gefuellt = false;
};

} // namespace kh
