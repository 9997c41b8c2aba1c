#pragma once
// The document search "Belegsuche": all documents of one direction and type
// on the search module's Qy_Beleg; typing a number jumps to it, F3 searches a
// column row by row under the progress window, F4 filters on a column.
// The document info "Beleginfo" shows one document's header and its lines.

#include <QDialog>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace kh::db { class Connection; class DataSet; }

namespace kh {

class DBGrid;
class DBNavigator;
class TDMSUCHEN;

class TFrm_Belegsuche : public QDialog
{
    Q_OBJECT
public:
    TFrm_Belegsuche(TDMSUCHEN& suchen, const QString& richtung, const QString& art, QWidget* parent = nullptr);

    DBNavigator* DBNavigator1 = nullptr;
    QLineEdit* Ed_Suchfeld = nullptr;
    DBGrid* BelegGrid = nullptr;
    QPushButton* BB_OK = nullptr;
    QPushButton* BB_Cancel = nullptr;
    qint64 Nummer = 0;   // the chosen document, 0 until one is chosen

    // The input box "Suchen" of F3 and F4 (caption, prompt); nullopt when cancelled.
    std::function<std::optional<QString>(const QString&, const QString&)> Eingabe;

    int exec() override;
    void OK();
    // F3 (sequential search) and F4 (filter) on the grid's current column.
    void Spaltensuche(bool filtern);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void losgelassen(int key, const QString& text);
    void neuOeffnen(const QString& bedingung, const QVariantList& werte);
    TDMSUCHEN& m_suchen;
    QString m_richtung, m_art;
};

// Modal result (1 = OK); nummer gets the chosen BE_NUMMER, 0 on Cancel.
int SucheBeleg(TDMSUCHEN& suchen, qint64& nummer, const QString& richtung, const QString& art);

class TFrm_Beleginfo : public QDialog
{
    Q_OBJECT
public:
    TFrm_Beleginfo(kh::db::DataSet& kopf, kh::db::DataSet& positionen, QWidget* parent = nullptr);
    DBGrid* PosGrid = nullptr;
    // The shown header value of a column (for the window's readers).
    QString wert(const QString& feld) const;

private:
    kh::db::DataSet& m_kopf;
};

// Opens the info on its own queries for the key; nothing for number 0.
void BelegInfoZeigen(kh::db::Connection& conn, const QString& richtung, const QString& art, qint64 nummer);
// On the caller's header row and lines; "kein Beleg vorhanden" for number 0.
void ZeigeBelegInfo(kh::db::DataSet& kopf, kh::db::DataSet& positionen);

} // namespace kh
