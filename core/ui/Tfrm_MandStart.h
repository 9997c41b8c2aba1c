#pragma once
// The tenant picker "Mandanten" of the programs that may be started by hand
// without a command line: the tenants of the installation (number and name,
// read only) and OK / Cancel. The result is the chosen tenant's number, "0"
// when none was chosen (Cancel, closing the window, OK on an empty list).

#include <QDialog>
#include <QString>

class QPushButton;
class QTableView;

namespace kh {

class TenantList;

class Tfrm_MandStart : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_MandStart(TenantList& tenants, QWidget* parent = nullptr);
    ~Tfrm_MandStart() override;

    const QString& result() const { return m_result; }

    void FormActivate();      // opens the list
    void BitBtn1Click();      // OK
    void BitBtn2Click();      // Cancel

    QTableView* grid() const { return m_grid; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int r) override;

private:
    TenantList& m_list;
    QString m_result = QStringLiteral("0");
    bool m_open = false;
    QTableView* m_grid = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    class Model;
    Model* m_model = nullptr;
};

// Shows the picker modally and answers the chosen tenant's number ("0": none).
QString ShowMandStart(TenantList& tenants, QWidget* parent = nullptr);

} // namespace kh
