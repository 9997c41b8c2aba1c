#pragma once
// KHSBRIEF's window: the address choice, the prepared addresses, the letter
// texts and forms, preview and print of the letters, and the bulk e-mail
// page. The work is the rules library's (SerialLetters, runMailing); this
// window collects the choices and shows the results.

#include "office/khsbrief/rules/SerialLetters.h"
#include "office/khsbrief/rules/SerialMail.h"

#include "core/app/SatelliteStartup.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QTextEdit;
class QTreeWidget;
class TDM_DB;

namespace kh {
class TDMGLOBAL;
class TDMSMTP;
namespace report { class Report; }
}

namespace kh::khsbrief {

// What talks to the outside; the program fills it, tests replace it.
struct LetterWindowHooks
{
    // Starts KHEditor from the program directory with the arguments and
    // waits; false when it could not be started.
    std::function<bool(const QStringList& arguments)> editorStart;
    // The report designer over the report globals' current template.
    std::function<void()> designer;
    // The name of a new form; empty when cancelled.
    std::function<QString()> askFormName;
    // The printer dialog; false when cancelled.
    std::function<bool(kh::report::Report& report)> printerDialog;
    // The screen preview.
    std::function<void(kh::report::Report& report)> preview;
    // The attachment dialog: the chosen files.
    std::function<QStringList()> chooseAttachments;
    // The message box of a failed transmission.
    std::function<void(const QString& caption, const QString& text)> failureBox;
    // The desktop's mail handler (key, name, path) for the client list.
    std::function<QStringList()> mailHandler;
    std::function<void(int context)> hilfe;
};

class Tfrm_Serienbrief : public QMainWindow
{
    Q_OBJECT
public:
    Tfrm_Serienbrief(TDM_DB& dm, TDMGLOBAL& global, TDMSMTP& smtp, QStringList arguments, LetterWindowHooks hooks,
                     QWidget* parent = nullptr);
    ~Tfrm_Serienbrief() override;

    bool created() const { return m_created; }
    // The first activation: database, address tables, mail settings. False
    // when the program ends.
    bool FormActivate();

    SerialLetters* letters() { return m_letters.get(); }

    // Menus and tool bar.
    QAction *A_Aufbereiten = nullptr, *A_Pruefen = nullptr, *A_Vorschau = nullptr, *A_Drucken = nullptr,
            *A_NeuerText = nullptr, *A_TextBearbeiten = nullptr, *A_NeuesFormular = nullptr,
            *A_FormularBearbeiten = nullptr, *A_SmtpPruefen = nullptr, *A_MailSenden = nullptr, *A_Ende = nullptr,
            *A_Hilfe = nullptr;
    QComboBox *CB_Text = nullptr, *CB_Formular = nullptr;
    QLabel* SB_Panels[4] = {};
    QTabWidget* PC = nullptr;

    // "Datenselektion"
    QRadioButton *RG_Kunden = nullptr, *RG_Lieferanten = nullptr;
    QCheckBox* CB1 = nullptr;
    QPushButton *BB_AlleMarkieren = nullptr, *BB_MarkierungenAufheben = nullptr, *BB_SelLoeschen = nullptr,
                *BB_SortLoeschen = nullptr;
    QListWidget* LB_Felder = nullptr;
    QTableWidget *SG_Selektion = nullptr, *SG_Sort = nullptr;

    // "Adressdaten"
    QTableWidget* DBG_Adressen = nullptr;
    QPushButton *BB_AdressenPruefen = nullptr, *BB_AlleAdressen = nullptr, *BB_KeineAdressen = nullptr;
    QCheckBox *CB_AutoSize = nullptr, *CB_EmailCheck = nullptr;

    // "E-Mail-Versand"
    QLineEdit *Ed_Absender = nullptr, *ed_betreff = nullptr, *ed_smtp = nullptr, *ed_user = nullptr,
              *ed_pass = nullptr, *ed_port = nullptr;
    QPlainTextEdit* AttachmentMemo = nullptr;
    QPushButton* BB_Anhang = nullptr;
    QRadioButton* RG_Mailan[3] = {};
    QGroupBox *GB_Smtp = nullptr, *GB_Client = nullptr;
    QCheckBox* cb_aut = nullptr;
    QRadioButton* RB_Client[3] = {};
    QTreeWidget* LV_Clients = nullptr;
    QPlainTextEdit* RichEdit1 = nullptr;
    QTextEdit* RichEdit2 = nullptr;

    // Handlers (also what tests call).
    void RG_DatenClick(bool suppliers);
    // A field dropped on a grid (what dragging from the field list does).
    void dropOnSelection(const QString& field);
    void dropOnSort(const QString& field);
    void BB_AlleMarkierenClick(bool on);
    void removeSelectionRow();
    void removeSortRow();
    void DatenAufbereiten();
    void AdressenPruefen();
    void NeuerText();
    void TextBearbeiten();
    void NeuesFormular();
    void FormularBearbeiten();
    void Vorschau();
    void Drucken();
    // The help page of the window's help context (tool bar and F1).
    void Hilfe();
    void SmtpPruefen();
    void MailSenden();
    void AnhangClick();
    void RG_MailanClick(int route);
    void fillLists();

    // Enter in the selection grid: the next column, from the last back to
    // column 1; Shift+Enter the previous one, from column 1 (or 0) to the last.
    void selectionEnter(bool back);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* buildSelection();
    QWidget* buildAddresses();
    QWidget* buildMail();
    void showAddresses();
    void takeAddressEdits();
    void pageChanged(int page);
    void FormClose();
    bool prepared();
    QString chosen(QComboBox* box) const;
    void letterOutput(bool print);
    QList<SelectionRow> selectionRows() const;
    QList<SortRow> sortRows() const;
    void setSelectionRows(const QList<SelectionRow>& rows);
    void setSortRows(const QList<SortRow>& rows);
    void log(const QString& line);

    TDM_DB& m_dm;
    TDMGLOBAL& m_global;
    TDMSMTP& m_smtp;
    LetterWindowHooks m_hooks;
    kh::SatelliteStartup m_start;
    std::unique_ptr<SerialLetters> m_letters;
    bool m_created = false;
    bool m_activated = false;
    bool m_closed = false;
    bool m_filling = false;
};

// The window as the program builds it.
std::unique_ptr<Tfrm_Serienbrief> createLetterWindow(TDM_DB& dm, TDMGLOBAL& global, TDMSMTP& smtp,
                                                     const QStringList& arguments, LetterWindowHooks hooks);
// The hooks of the real program.
LetterWindowHooks programHooks(TDM_DB& dm, TDMGLOBAL& global);

} // namespace kh::khsbrief
