#pragma once
// The pick-list window: the rows of a pick-list file's statement in a
// read-only grid. Typing opens a search editor over the selected column;
// Enter there narrows the list to that column, Escape or leaving the column
// drops the typed text. A click on a column title sorts by it. Enter,
// a double click or OK picks the current row, Escape or "Abbruch" picks
// nothing.

#include "core/ui/PickListSearch.h"

#include <QDialog>
#include <QPointer>
#include <QVariant>

#include <exception>
#include <memory>

class QFrame;
#include <QLineEdit>
class QToolButton;

namespace kh::db { class Connection; class DataSetModel; }

namespace kh {

class DBGrid;
class DBNavigator;

class Tfrm_Pickliste : public QDialog
{
    Q_OBJECT
public:
    // Reads and splits the file (or takes script when fileName is empty).
    // Errors reading the file reach the caller.
    Tfrm_Pickliste(kh::db::Connection& db, const QString& fileName, const QString& script,
                   QWidget* parent = nullptr);
    ~Tfrm_Pickliste() override;

    QFrame* Panel1 = nullptr;
    DBNavigator* DBNavigator1 = nullptr;
    QToolButton* SB_OK = nullptr;
    QToolButton* SB_Abbruch = nullptr;
    QToolButton* SpeedButton3 = nullptr;   // kept on the bar, without function
    DBGrid* DBGrid1 = nullptr;

    PickListQuery& pickList() { return m_pick; }
    // The editor while a search value is being typed, else null.
    QLineEdit* searchEditor() const { return m_editor; }

    // The pick: the key and the row (a list of the row's values); null when
    // nothing was picked.
    const QVariant& key() const { return m_key; }
    const QVariant& row() const { return m_row; }
    // An error opening the statement when the window was shown.
    std::exception_ptr openError() const { return m_openError; }

    void SB_OKClick();
    void SB_AbbruchClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildColumns();
    void take(bool evenNull);
    void startSearch(const QString& text);
    void runSearch();
    void cancelSearch();
    void sortByColumn(int column);
    QString fieldOfColumn(int column) const;
    void selectField(const QString& field);

    PickListQuery m_pick;
    kh::db::DataSetModel* m_model = nullptr;
    QPointer<QLineEdit> m_editor;
    int m_editorColumn = -1;
    bool m_opened = false;
    QVariant m_key;
    QVariant m_row;
    std::exception_ptr m_openError;
};

// Opens the pick list of fileName on db and fills key and row. A file that
// does not exist: "<file> not Found !", key and row untouched. script stands
// for the file's content when fileName is empty.
void ShowPickliste(kh::db::Connection& db, const QString& script, const QString& fileName, QVariant& key,
                   QVariant& row);

} // namespace kh
