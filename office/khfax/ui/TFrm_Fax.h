/*
 * Declares the fax main window, a small dialog for entering one recipient, and the hook struct
 * through which the window reaches recipient entry, document programs and serial ports.
 * createFaxWindow hands over the data module, the arguments, the hooks and an optional FaxCommand,
 * and gives ownership of the window to its caller. The widgets are public pointers that start out
 * null, while the fax module, the WinFax object and the state flags stay private behind created()
 * and dmfax().
 */
#pragma once
// KHFAX's window: the send options and routes, the documents of the ten
// price lists, their recipient lists and the customers who take part. The
// run and the entries are the rules library's.

#include "office/khfax/rules/FaxService.h"
#include "office/khfax/rules/TDMFAX.h"

#include "core/app/SatelliteStartup.h"

#include <QDialog>
#include <QMainWindow>

#include <functional>
#include <memory>

// Forward declarations suffice for the pointer members; code that uses one of these widgets has to
// include its Qt header itself.
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
namespace kh { class FileNameEdit; }
class QTableWidget;
class TDM_DB;

namespace kh::khfax {

// "Neuen Empfänger".
class Tfrm_neu : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_neu(QWidget* parent = nullptr);
    QLineEdit *Ed_Name = nullptr, *Ed_Land = nullptr, *Ed_Vorwahl = nullptr, *Ed_Nummer = nullptr;
    Empfaenger_Rec empfaenger() const;
};

// An empty std::function throws std::bad_function_call when called, so a hook must be filled or
// tested before use.
struct FaxWindowHooks
{
    // "Neuen Empfänger": the entered recipient, false when cancelled.
    std::function<bool(Empfaenger_Rec& rec)> neuerEmpfaenger;
    // Opens a document with its program.
    std::function<void(const QString& file)> dokumentOeffnen;
    // The serial port device of "COM1" / "COM2".
    std::function<QString(int port)> comDevice;
};

class TFrm_Fax : public QMainWindow
{
    Q_OBJECT
public:
    TFrm_Fax(TDM_DB& dm, QStringList arguments, FaxWindowHooks hooks, std::shared_ptr<FaxCommand> command = {},
             QWidget* parent = nullptr);
    ~TFrm_Fax() override;

    bool created() const { return m_created; }
    bool FormActivate();
    TDMFAX* dmfax() { return m_dmfax.get(); }

    QTabWidget* PC = nullptr;
    QPushButton* BB_Senden = nullptr;
    QLineEdit *Ed_Subject = nullptr, *ed_date = nullptr, *Ed_Time = nullptr, *Ed_Prefix = nullptr;
    QComboBox *CB_FAXTYP = nullptr, *CB_COM = nullptr, *CB_FritzFax = nullptr;
    QTabWidget* PC_Optionen = nullptr;
    QCheckBox *CB_Sendezeit = nullptr, *cb_Ausgang = nullptr, *Cb_Loeschen = nullptr, *CB_Spitzen = nullptr;
    QPlainTextEdit* Memo = nullptr;
    // CB, FileEditDOKU and LB have ten slots each, so a valid index runs from 0 to 9.
    QCheckBox* CB[10] = {};
    kh::FileNameEdit* FileEditDOKU[10] = {};
    QTabWidget* PC_Listen = nullptr;
    QListWidget* LB[10] = {};
    QLabel* LB_Titel = nullptr;
    QTableWidget* DBG_Kunden = nullptr;

    void EmpfaengerlisteErstellen();
    void KundeAnListe();
    void EmpfaengerHinzufuegen();
    void EmpfaengerLoeschen();
    void ListenLoeschen();
    void FaxeVersenden();
    void CheckWinFax();
    void ComPortCheck();
    void CheckTreiber();
    void DokumentOeffnen(int n);
    void log(const QString& line);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void fillCustomers();
    void FormClose();

    // Held by reference: the data module must outlive the window.
    TDM_DB& m_dm;
    FaxWindowHooks m_hooks;
    kh::SatelliteStartup m_start;
    std::shared_ptr<FaxCommand> m_command;
    // Owned here and handed out by dmfax() as a bare pointer, which is valid no longer than the
    // window. Members are destroyed in reverse order, so m_winfax goes before m_dmfax, and both
    // before m_command and m_hooks.
    std::unique_ptr<TDMFAX> m_dmfax;
    std::unique_ptr<TWinFAX> m_winfax;
    QList<FaxCustomer> m_customers;
    bool m_created = false, m_activated = false, m_closed = false, m_filling = false;
};

std::unique_ptr<TFrm_Fax> createFaxWindow(TDM_DB& dm, const QStringList& arguments, FaxWindowHooks hooks,
                                          std::shared_ptr<FaxCommand> command = {});
FaxWindowHooks programHooks();

} // namespace kh::khfax
