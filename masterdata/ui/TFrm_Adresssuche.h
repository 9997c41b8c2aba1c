#pragma once
// The address searches of document entry: customers ("Suchen nach Kunden")
// and suppliers ("Suchen nach Lieferer") are one dialog with the table's
// names as settings; the delivery-address choice ("Lieferadressen") works on
// the caller's table. None copies the chosen record: the dataset stays on it.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kh::db { class DataSet; class Table; }

namespace kh {

class DBGrid;
class DBNavigator;
class TDMSTAMM;

struct AdressSuche
{
    const char* caption;
    const char* nummer;      // number column
    const char* suchname;    // search-name column
    const char* sperre;      // lock flag
    const char* gesperrt;    // message for a locked address
};
extern const AdressSuche KundenSuche;
extern const AdressSuche LieferSuche;

class TFrm_Adresssuche : public QDialog
{
    Q_OBJECT
public:
    TFrm_Adresssuche(kh::db::Table& table, const AdressSuche& art, const QString& preset, QWidget* parent = nullptr);

    QLineEdit* Ed_Suchfeld = nullptr;
    QLabel* Lb_Suchen = nullptr;
    DBNavigator* DBNavigator1 = nullptr;
    DBGrid* Grid = nullptr;
    QPushButton* BB_OK = nullptr;
    QPushButton* BB_Cancel = nullptr;
    bool nummernModus() const { return m_nummer; }

    void OK();
    int exec() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void losgelassen(int key, const QString& text);
    kh::db::Table& m_table;
    const AdressSuche& m_art;
    QString m_preset;
    bool m_nummer = true;
};

// Modal result 1 when an address was chosen (the table stands on it), else 2.
int SucheKunden(TDMSTAMM& stamm, const QString& preset);
int SucheLiefer(TDMSTAMM& stamm, const QString& preset);

class TFrm_Lieferadressen : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_Lieferadressen(kh::db::DataSet& adressen, QWidget* parent = nullptr);

    DBNavigator* DBNavigator1 = nullptr;
    DBGrid* Grid = nullptr;
    QPushButton* BB_OK = nullptr;
    QPushButton* BB_Cancel = nullptr;

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    kh::db::DataSet& m_adressen;
};

int LieferAdresseSuchen(kh::db::DataSet& adressen);

} // namespace kh
