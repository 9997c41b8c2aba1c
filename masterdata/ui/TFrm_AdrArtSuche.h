#pragma once
// The lot search of an article ("Suchen nach Partien für Lieferant :"), the
// search in one address's article relations ("Suchen in
// Adress-Artikel-Information") and the address-article information of a
// document line.

#include "masterdata/SearchRules.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kh::db { class DataSet; class Query; }

namespace kh {

class DBGrid;
class TDMSUCHEN;

class TFrm_ArtikelSuche : public QDialog
{
    Q_OBJECT
public:
    TFrm_ArtikelSuche(TDMSUCHEN& suchen, qint64 lieferant, const QString& artikel, QWidget* parent = nullptr);
    QLineEdit* Ed_Suchfeld = nullptr;
    QComboBox* CB_Auswahl = nullptr;   // "alle Artikel", "mit Bestand", "ohne Bestand", "erledigt"
    DBGrid* PartieGrid = nullptr;
    int exec() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDMSUCHEN& m_suchen;
    qint64 m_lieferant;
    QString m_artikel;
};

// Modal result 1 or 2; partie gets the chosen PA_NUMMER (0 unless confirmed).
int SucheArtikel(TDMSUCHEN& suchen, qint64 lieferant, const QString& artikel, qint64& partie);

class TFrm_AdrArtSuche : public QDialog
{
    Q_OBJECT
public:
    TFrm_AdrArtSuche(TDMSUCHEN& suchen, const QString& typ, const QString& art, qint64 adresse,
                     QWidget* parent = nullptr);
    QLineEdit* Ed_Suchfeld = nullptr;
    QLabel* Lb_Suchen = nullptr;
    DBGrid* Grid = nullptr;
    bool nachSuchname() const { return m_suchname; }
    int exec() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDMSUCHEN& m_suchen;
    QString m_typ, m_art;
    qint64 m_adresse;
    bool m_suchname = false;
};

// Modal result 1 or 2; hartnr gets the chosen AA_HARTNR (empty unless OK).
int SucheAdressArtikel(TDMSUCHEN& suchen, const QString& typ, const QString& art, qint64 adresse, QString& hartnr);

class TFrm_AdrArtinfo : public QDialog
{
    Q_OBJECT
public:
    TFrm_AdrArtinfo(kh::db::DataSet& relation, kh::db::DataSet& position, QWidget* parent = nullptr);
    QLabel* Lb_Kopf = nullptr;
    void done(int result) override;

private:
    kh::db::DataSet& m_relation;
};

// "Kunden/Artikel - Info" and its siblings, by the first row's type and kind.
QString adrArtInfoKopf(const QString& typ, const QString& art);
// Shows the relation rows of a document line; only a message when there are none.
void ZeigeAdrArtInfo(kh::db::DataSet& relation, kh::db::DataSet& position);

} // namespace kh
