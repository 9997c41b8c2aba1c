#pragma once
// "Tabellen-Service-Tool": the table service of the open tenant. The run
// itself (ReorgRun) is widget-free; the window chooses the operation and the
// tables, shows the coloured log and runs under the progress window, whose
// cancel stops the run between tables.

#include "core/dbmaint/DatabaseUpdate.h"
#include "core/ui/TFrm_Standard.h"

#include <functional>

class QButtonGroup;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TDMREORG;

namespace kh {

class TFrm_Reorg : public TFrm_Standard
{
    Q_OBJECT
public:
    // closeAll: TDM_DB.CloseAllADSDatasets; logDirectory: where the automatic log goes.
    TFrm_Reorg(TDMREORG& reorg, std::function<void()> closeAll, QString logDirectory, QWidget* parent = nullptr);

    QButtonGroup* RG_Typ = nullptr;
    QListWidget* RxCLB_Tabellen = nullptr;
    QPushButton* SB_AlleOK = nullptr;
    QPushButton* SB_AlleEra = nullptr;
    QPushButton* SB_Start = nullptr;
    QPushButton* BB_Abbruch = nullptr;
    QListWidget* ListBox1 = nullptr;
    QProgressBar* PG1 = nullptr;
    // The log of the program of its own: plain lines, and under them the
    // red panel that says a statement of the database update failed.
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* Pn_error = nullptr;

    // The window as a program of its own (the table service): oeffnen runs
    // at the first activation (the database and the user; false ends the
    // window before it reads anything), trennen closes the database after
    // the datasets when the window closes. Set both, then call
    // Programm with the tenant directory for the caption.
    struct Eigenstaendig
    {
        std::function<bool()> oeffnen;
        std::function<void()> trennen;
    } eigenstaendig;
    void Programm(const QString& mandantVerzeichnis);
    // The program of its own knows the log directory only once the database is open.
    void setLogDirectory(const QString& directory) { m_logDirectory = directory; }

    void FormActivate() override;
    void FormClose() override;
    void RG_TypClick();
    void SB_StartClick();
    void Log(const QString& text, LogColour colour);
    QStringList checkedTables() const;
    const QStringList& fileOrder() const { return m_fileOrder; }

private:
    void setAll(bool on);
    TDMREORG& m_reorg;
    std::function<void()> m_closeAll;
    QString m_logDirectory;
    QStringList m_fileOrder;
    bool m_updatePossible = false;
    bool m_activated = false;
};

} // namespace kh
