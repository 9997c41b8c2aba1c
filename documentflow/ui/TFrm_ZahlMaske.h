#pragma once
// The payment dialog "Zahlung": one payment row with its document and
// address, the amount and deduction, the bank data and the hand-over flags.
// BucheZahlung opens it; what happens to the row afterwards is the caller's
// (TDMOP::ZahlungBuchen books it, a cancel cancels the row).

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

namespace kh::db { class DataSet; }

namespace kh {

class DataBinder;

// Shows the payment dialog for the current row of zahlung. The caller has
// appended and filled the row (new payment) or stands on a stored one.
// beleg may be null (no document block). Returns 1 when the user confirmed
// the booking, 2 when cancelled. Errors: "ZAM-(1) ".
int BucheZahlung(bool nurLesen, const QString& caption, kh::db::DataSet& zahlung, kh::db::DataSet* adresse,
                 kh::db::DataSet* beleg, QWidget* parent = nullptr);

class TFrm_ZahlMaske : public QDialog
{
    Q_OBJECT
public:
    TFrm_ZahlMaske(kh::db::DataSet& zahlung, kh::db::DataSet* adresse, kh::db::DataSet* beleg, QWidget* parent = nullptr);
    ~TFrm_ZahlMaske() override;

    void setNurLesen(bool nurLesen);
    void setCaption(const QString& caption);

    // "Zahlung buchen".
    void Bt_BuchenClick();
    // Leaving the deduction field.
    void SkBetragVerlassen();
    // "Mit Skonto/Rabatte" toggled.
    void SkontoUmgeschaltet(bool on);

    QWidget* zahlblock() const;
    QPushButton* buchenButton() const;
    QCheckBox* skontoBox() const;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void build();
    void updateDiscounts();
    struct Ui;
    std::unique_ptr<Ui> ui;
    kh::db::DataSet& m_zahlung;
    kh::db::DataSet* m_adresse;
    kh::db::DataSet* m_beleg;
    bool m_gutschrift = false;
};

} // namespace kh
