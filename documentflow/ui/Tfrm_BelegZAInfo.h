#pragma once
// "Beleginformation": the payment state of one open item. Name, address and
// amounts are shown; "bezahlt", "Fälligkeit" and the payment kind can be
// changed, the paid and deducted sums after a switch. Changes are stored
// through the payments module, which derives the open amount again.

#include "core/db/DataSet.h"

#include <QDialog>
#include <QList>
#include <QPair>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace kh {

namespace db { class Query; }
class DataBinder;
class DBNavigator;
class TDMOP;

class Tfrm_BelegZAInfo : public QDialog, private db::DataSetListener
{
    Q_OBJECT
public:
    Tfrm_BelegZAInfo(TDMOP& dm, db::DataSet& beleg, QWidget* parent = nullptr);
    ~Tfrm_BelegZAInfo() override;

    QLineEdit* DBE_Zahlbetrag = nullptr;
    QLineEdit* DBE_SKBetrag = nullptr;
    QCheckBox* DBC_Zahlung = nullptr;
    QDateEdit* DBE_Falldat = nullptr;
    QComboBox* DBLC_Zahlart = nullptr;
    QPushButton* BT_Betraege = nullptr;
    QPushButton* BT_Schliessen = nullptr;
    DBNavigator* Navigator = nullptr;

    // Stores a pending change (the open amount follows); false when it failed.
    bool Speichern();
    // Switches the paid and deducted sums between read-only and editable.
    void BetraegeUmschalten();

protected:
    void done(int result) override;

private:
    void dataSetEvent(db::DataSet& ds, db::DataSetEvent event, const db::Field* field) override;
    // Shows the current document in the display fields.
    void anzeigen();
    void betragGeaendert(QLineEdit* edit, const QString& feld);
    QList<QPair<QLineEdit*, QString>> m_anzeigen;
    TDMOP& m_dm;
    db::DataSet& m_beleg;
    DataBinder* m_binder = nullptr;
    db::Query* m_zahlarten = nullptr;
};

// Shows the payment information for the current row of beleg modally;
// returns the modal result.
int BelegZAInfo(TDMOP& dm, db::DataSet& beleg, QWidget* parent = nullptr);

} // namespace kh
