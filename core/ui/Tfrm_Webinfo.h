#pragma once
// "KISTENHOF2000 Setup": links to the maker's download pages (page
// "Information") and the news page of the product site, fetched into a
// text browser when the page "Neuheiten" is chosen.

#include <QDialog>
#include <QString>

class QLabel;
class QNetworkAccessManager;
class QTabWidget;
class QTextBrowser;

namespace kh {

// The target of link 0 to 8 of the page "Information"; empty for another number.
QString webinfoLinkZiel(int link, const QString& produktSeite, const QString& herstellerSeite);
// The news page of the product site.
QString webinfoNeuheiten(const QString& produktSeite);

class Tfrm_Webinfo : public QDialog
{
    Q_OBJECT
public:
    // The sites are the maker's (makerContact()) unless given.
    explicit Tfrm_Webinfo(QWidget* parent = nullptr);
    Tfrm_Webinfo(const QString& produktSeite, const QString& herstellerSeite, QWidget* parent);

    QLabel* lblClose = nullptr;
    QTabWidget* PC1 = nullptr;
    QTextBrowser* TX_Information = nullptr;
    QTextBrowser* WB_Neuheiten = nullptr;

    void lblCloseClick();
    void LinkLabelLinkClick(int link);
    void PC1Change(int page);

signals:
    // The news page arrived and is shown (or its fetch failed).
    void neuheitenGeladen();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_produkt;
    QString m_hersteller;
    QNetworkAccessManager* m_netz = nullptr;
};

} // namespace kh
