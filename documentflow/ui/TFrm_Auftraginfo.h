#pragma once
// "Auftragsinformation": one order row shown and partly edited: transport
// data, remarks and the freight and additional costs; numbers, names and the
// settled values read-only. ZeigeAuftragsInfo opens it on the current row of
// any AUFTRAG table.

#include <QDialog>

class QComboBox;
class QPushButton;

namespace kh {

namespace db { class Connection; class DataSet; }
class DataBinder;

class TFrm_Auftraginfo : public QDialog
{
    Q_OBJECT
public:
    TFrm_Auftraginfo(kh::db::DataSet& auftrag, QWidget* parent = nullptr);
    ~TFrm_Auftraginfo() override;

    QComboBox* DBC_Spediteur = nullptr;
    QComboBox* DBC_KFZ = nullptr;
    QPushButton* BB_Speichern = nullptr;
    QPushButton* BB_Zurueck = nullptr;

    // Fills the carrier and vehicle lists from the code list (KH_A1 of the
    // rows "SP" and "KFZ").
    void FormActivate(kh::db::Connection& conn);
    void SpeichernClick();

protected:
    void done(int result) override;

private:
    kh::db::DataSet& m_auftrag;
    DataBinder* m_binder = nullptr;
};

// Shows the dialog modally on the current row of the given order table.
void ZeigeAuftragsInfo(kh::db::DataSet& auftrag, QWidget* parent = nullptr);

} // namespace kh
