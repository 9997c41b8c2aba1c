#pragma once
// "Zahlungskontrolle": an invoice that carries a payment already and the
// payment about to be booked on it, shown read-only; OK books it, and OK is
// offered only while the invoice is not settled and has an open amount.

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;

namespace kh::db { class DataSet; }

namespace kh::khaussendienst {

class Tfrm_checkzahlung : public QDialog
{
    Q_OBJECT
public:
    Tfrm_checkzahlung(kh::db::DataSet& beleg, kh::db::DataSet& zahlung, QWidget* parent = nullptr);

    // The hint and the OK button from the invoice's state.
    void FormActivate();

    QGroupBox *GB_Beleg = nullptr, *GB_Zahlung = nullptr;
    QLabel* St_Hinweis = nullptr;
    QPushButton *BB_buchen = nullptr, *BB_notbuchen = nullptr;

private:
    kh::db::DataSet& m_beleg;
    kh::db::DataSet& m_zahlung;
};

// Shows the dialog modally; true when it was closed with OK.
bool ZeigeZahlungskontrolle(kh::db::DataSet& beleg, kh::db::DataSet& zahlung);

} // namespace kh::khaussendienst
