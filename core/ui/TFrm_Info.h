#pragma once
// "Info": the about box with the program's version and the maker's contact
// data; the e-mail picture writes to the support address, the two links open
// the maker's and the product's web sites.

#include <QDialog>

class QLabel;
class QPushButton;

namespace kh {

struct MakerContact;

class TFrm_Info : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_Info(QWidget* parent = nullptr);
    TFrm_Info(const MakerContact& kontakt, QWidget* parent);

    QLabel* LB_Produkt = nullptr;
    QLabel* LB_Version = nullptr;
    QLabel* LB_Firma = nullptr;
    QLabel* LB_Adresse = nullptr;
    QLabel* LB_Telefon = nullptr;
    QLabel* LB_SupportEmail = nullptr;
    QLabel* LB_Email = nullptr;
    QLabel* LL_web1 = nullptr;
    QLabel* LL_web2 = nullptr;
    QLabel* Im_Email = nullptr;
    QPushButton* BitBtn1 = nullptr;

    void Im_EmailClick();
    void LL_web1DblClick();
    void LL_web2DblClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_support;
    QString m_web;
    QString m_produktWeb;
};

} // namespace kh
