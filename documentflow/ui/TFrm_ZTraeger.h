#pragma once
// "Zahlungsträger": one row of the payment media working copy, corrected or
// added by hand, with the paying house bank chosen from the code list. Only
// the working copy changes.

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTableView;

namespace kh {

class RechnerEdit;

class DataBinder;
class TDMOP;

class TFrm_ZTraeger : public QDialog
{
    Q_OBJECT
public:
    // mode 0: a new row marked for printing; otherwise the current row.
    TFrm_ZTraeger(TDMOP& module, int mode, QWidget* parent = nullptr);
    ~TFrm_ZTraeger() override;

    QLineEdit* E_Name = nullptr;
    QLineEdit* E_Kto = nullptr;
    QLineEdit* E_Blz = nullptr;
    QLineEdit* E_Swift = nullptr;
    QLineEdit* E_Iban = nullptr;
    QLineEdit* E_Inst = nullptr;
    RechnerEdit* E_Betrag = nullptr;
    QLineEdit* E_Wkz = nullptr;
    QLineEdit* E_Text1 = nullptr;
    QLineEdit* E_Text2 = nullptr;
    QLineEdit* E_HBInst = nullptr;
    QLineEdit* E_HBBlz = nullptr;
    QLineEdit* E_HBKto = nullptr;
    QTableView* GridHausbank = nullptr;
    QPushButton* BB_OK = nullptr;
    QPushButton* BB_Abbrechen = nullptr;

    void FormActivate();
    // Takes the house bank of the list's current row into the row.
    void HausbankUebernehmen();
    void OKClick();
    void AbbrechenClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void postPending();

    TDMOP& m_module;
    int m_mode;
    bool m_activated = false;
    DataBinder* m_binder = nullptr;
};

// Shows the dialog modally on the working copy and frees it; the modal result.
int ZTBearbeiten(TDMOP& module, int mode, QWidget* parent = nullptr);

} // namespace kh
