#pragma once
// The tenant and login dialog "Mandantenverwaltung": the tenant list of the
// installation, user name and password, the login proof against the chosen
// tenant, and the management of the list (edit, new, link to an existing
// database, remove, connection test, creation of a new tenant database,
// restore of the previous list).

#include "core/app/TenantRecord.h"
#include "core/ui/TFrm_Standard.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;

class TDM_DB;
class TDMREORG;

namespace kh {

class TenantListModel;

class Tfrm_Mandanten : public TFrm_Standard
{
    Q_OBJECT
public:
    Tfrm_Mandanten(TDM_DB& dm, TDMREORG& reorg, QWidget* parent = nullptr);
    ~Tfrm_Mandanten() override;

    // True only after a successful login.
    bool loginResult() const { return m_result; }
    bool creationMode() const { return m_creationMode; }
    bool lastTestResult() const { return m_testResult; }

    // Actions.
    void AuswaehlenClick();
    void AbbruchExecute();
    void SchnellAnmeldung();
    void AendernExecute();
    void NeuExecute();
    void ADDLinkExecute();              // asks for the file
    void addLink(const QString& databaseFile);
    void LoeschenExecute();
    void SpeichernClick();
    void ZurueckClick();
    void DBCheckClick();
    void RestoreClick();
    void HeaderClick();
    void DirectoryChosen(const QString& directory);
    void UNCClick();

    // The worker-thread connection test of an Internet tenant; tests replace it.
    std::function<bool(QWidget* parent, const QString& host, int port)> tcpTest;

    QLabel* Image = nullptr;
    QLabel* LB_Hersteller = nullptr;
    QLabel* PA_Header = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget* TS_Mandanten = nullptr;
    QWidget* TS_Neuanlage = nullptr;
    QWidget* TS_Protokoll = nullptr;
    QTableView* DBGrid1 = nullptr;
    QLineEdit* E_User = nullptr;
    QLineEdit* E_Passwort = nullptr;
    QPushButton* BT_Auswaehlen = nullptr;
    QPushButton* BT_Aendern = nullptr;
    QPushButton* BT_Loeschen = nullptr;
    QPushButton* BT_Abbruch = nullptr;
    QPushButton* BT_Neu = nullptr;
    QPushButton* BT_ADDLink = nullptr;
    QWidget* PA_Eingabe = nullptr;
    QLineEdit* E_Nummer = nullptr;
    QLineEdit* E_Bezeichnung = nullptr;
    QLineEdit* E_Verzeichnis = nullptr;
    QPushButton* BT_Verzeichnis = nullptr;
    QLineEdit* E_DBUser = nullptr;
    QLineEdit* E_DBPasswort = nullptr;
    QComboBox* CB_Servertyp = nullptr;
    QLineEdit* E_UNCPfad = nullptr;
    QPushButton* BT_UNC = nullptr;
    QLineEdit* E_Host = nullptr;
    QSpinBox* E_Port = nullptr;
    QLabel* LB_Status = nullptr;
    QLabel* LB_Server = nullptr;
    QWidget* GB_Anlage = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* LB_Anlage = nullptr;
    QCheckBox* CB_Dictionary = nullptr;
    QPushButton* BT_DBCheck = nullptr;
    QPushButton* BT_Zurueck = nullptr;
    QPushButton* BT_Protokoll = nullptr;
    QPushButton* BT_Speichern = nullptr;
    QPlainTextEdit* MM_Protokoll = nullptr;

    void FormActivate() override;
    void FormClose() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void firstActivation();
    void buildMandantenPage();
    void buildNeuanlagePage();
    void buildProtokollPage();
    void showMandantenPage();
    void refreshGrid();
    void syncGridToList();
    void takeRow(const TenantRecord& row);
    const TenantRecord* currentRow() const;
    void startEditing(const TenantRecord& record, int row, bool creation);
    void loadPanel(const TenantRecord& record);
    TenantRecord readPanel() const;
    void applyServerKind();
    void moveGrid(int key);
    void sortBy(int column);
    void appendProtokoll(const QString& text);

    TDM_DB& m_dm;
    TDMREORG& m_reorg;
    TenantListModel* m_model = nullptr;
    bool m_result = false;
    bool m_creationMode = false;
    bool m_testResult = false;
    bool m_activated = false;
    bool m_editing = false; // the list is in edit or insert state
    int m_editRow = -1;     // -1 while inserting
};

// Creates the dialog, shows it modally and returns its result.
bool ShowAnmeldung(TDM_DB& dm, TDMREORG& reorg);

} // namespace kh
