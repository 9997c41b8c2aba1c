#pragma once
// The mask "Neuerfassung Hauptartikel" for a new main article: the caller
// (the main-article search) hands in its main-article dataset with the new
// row; the mask edits that row and answers whether to create the article
// (QDialog::Accepted) or not. It posts nothing itself.
//
// The lookup tables it needs (deposit types, tax keys, product groups, the
// country list) are opened when they are closed and closed again when the
// mask closes; tables the caller had open stay open.

#include <QDialog>
#include <QMap>
#include <QString>

#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kh::db { class DataSet; }

namespace kh {

class DataBinder;
class TDMBASIS;
class TDMSTAMM;

class TFrm_NEUHauptartikel : public QDialog
{
    Q_OBJECT
public:
    TFrm_NEUHauptartikel(TDMSTAMM& stamm, TDMBASIS& basis, kh::db::DataSet& hauptartikel,
                         QWidget* parent = nullptr);
    ~TFrm_NEUHauptartikel() override;

    DataBinder* DS_HA = nullptr;
    // The field of each column.
    QMap<QString, QWidget*> Felder;
    QComboBox* CB_Pfandart = nullptr;
    QPushButton* BB_OK = nullptr;
    QPushButton* BB_Abbruch = nullptr;

    // Opens the lookup tables that are closed and fills the choice lists.
    void Oeffnen();
    // "Neuen Hauptartikel anlegen?": Yes closes with OK, No with Cancel.
    void Anlegen();
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* edit(const QString& column);
    QComboBox* choice(const QString& column);
    void fillChoices();
    void schliessen();

    TDMSTAMM& m_stamm;
    TDMBASIS& m_basis;
    std::vector<kh::db::DataSet*> m_geoeffnet; // tables this mask opened
    bool m_fragt = false;
    bool m_geschlossen = false;
};

} // namespace kh
