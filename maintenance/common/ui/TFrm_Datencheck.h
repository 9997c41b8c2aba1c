#pragma once
// "Datenprüfung": the checks of TDMCHECK with their criteria, the protocol,
// the result grids, and the page "Datencheck" with the turnover runs, the
// deletion of done appointments and the database clearing. Every long run
// goes under the progress window in the UI thread on the program's
// connection; its cancel ends the running statement or batch.

#include <QDialog>

#include <functional>

class QCheckBox;
class QPlainTextEdit;
class QTabWidget;
class QDateEdit;

namespace kh {

class DBGrid;
class StatusBar;
class TDMCHECK;

class TFrm_Datencheck : public QDialog
{
    Q_OBJECT
public:
    // userName: IUSER of the clearing; dataDirectory: shown in the status line.
    TFrm_Datencheck(TDMCHECK& check, QString userName, QWidget* parent = nullptr);

    QTabWidget* PageControl1 = nullptr;
    QTabWidget* PC1 = nullptr;   // the reference sub-pages
    QPlainTextEdit* MEMO = nullptr;
    QCheckBox* CB_1 = nullptr;   // "gesamte Datenbank löschen"
    QDateEdit* ED_Datum = nullptr;
    std::function<void()> closeAll;   // TDM_DB.CloseAllADSDatasets
    // The first activation's last step: opens and closes the master-data
    // parameter table, which loads the parameters.
    std::function<void()> parameterLaden;
    // Panel 0 the user, panel 1 the tenant's data directory.
    StatusBar* SB1 = nullptr;
    QString datenVerzeichnis;

    // The window as a program of its own: oeffnen runs at the first
    // activation after the notice (the database and the user; false ends the
    // window before it does anything), trennen closes the database as the
    // last step of closing, which then runs under "Bitte Warten !".
    struct Eigenstaendig
    {
        std::function<bool()> oeffnen;
        std::function<void()> trennen;
    } eigenstaendig;
    // The user who logged in at the start (panel 0 and the clearing's IUSER).
    void setUser(const QString& user);

    void BB_StartClick();
    void SB_BelegClick();
    void SB_BelegposClick();
    void SB_KonsistenzClick();
    void SB_StammdatenClick();
    void SB_PartieClick();
    void SB_UpdatePartieClick();
    void SpeedButton1Click();   // "Daten löschen"
    void SB_ADUmsatzClick();
    void SB_ARUmsatzClick();
    void SB_TermineClick();
    void SB_dbclearClick();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void runJob(const QString& caption, const std::function<void()>& job, const QString& doneText = QString());
    TDMCHECK& m_check;
    QString m_user;
    bool m_activated = false;
    std::vector<QCheckBox*> m_criteria;
};

} // namespace kh
