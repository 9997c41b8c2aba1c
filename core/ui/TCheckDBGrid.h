#pragma once
// A data grid in which chosen columns show a check box instead of text. A
// click or the space bar in such a column toggles the cell and posts the row
// at once (every toggle is one posted record); the grid's cell-click signal
// fires after that post. No text editor ever opens in a check column: while
// one is current the grid's edit triggers are off, and they come back as they
// were when the column, or the grid, is left.
//
// A column of a Boolean field is negated. A column of a text field counts as
// set when its text is one of the ";"-separated entries of ValueChecked
// (compared without regard to case); toggling writes the first entry of
// ValueUnchecked then, else the first entry of ValueChecked. The box is drawn
// ticked by the same reading, so "Wahr" in a "Wahr;Ja" column shows ticked.
//
// The grid works on the dataset of its kh::db::DataSetModel; it has no
// database access of its own.

#include "core/ui/DBGrid.h"

#include <QHash>
#include <QPersistentModelIndex>
#include <QString>

#include <optional>

namespace kh::db {
class DataSet;
class DataSetModel;
}

namespace kh {

class TCheckDBGrid;

class TCheckColumn
{
public:
    bool Check() const { return m_check; }
    void setCheck(bool on);
    const QString& ValueChecked() const { return m_valueChecked; }
    void setValueChecked(const QString& values);
    const QString& ValueUnchecked() const { return m_valueUnchecked; }
    void setValueUnchecked(const QString& values);
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on);

private:
    friend class TCheckDBGrid;
    explicit TCheckColumn(TCheckDBGrid* grid)
        : m_grid(grid)
    {
    }
    void changed();

    TCheckDBGrid* m_grid;
    bool m_check = false;
    bool m_readOnly = false;
    QString m_valueChecked = QStringLiteral("T");
    QString m_valueUnchecked = QStringLiteral("F");
};

class TCheckDBGrid : public DBGrid
{
    Q_OBJECT
public:
    explicit TCheckDBGrid(QWidget* parent = nullptr);
    ~TCheckDBGrid() override;

    // The column settings of a field, by its name (case does not matter);
    // made on first use with Check off, so a column behaves as an ordinary one.
    TCheckColumn& Columns(const QString& fieldName);
    // The settings of the column shown in a section; null when it has none.
    const TCheckColumn* columnAt(int section) const;

    bool AllowAppend() const { return m_allowAppend; }
    void setAllowAppend(bool on) { m_allowAppend = on; }

    // Toggles the current cell as a click would (nothing in a column without
    // Check or a read-only one). A failing post goes to the error handler and
    // the row is cancelled. True when a value was posted.
    bool SaveBoolean();

    // True when value equals one of the ";"-separated entries of list
    // (each trimmed), without regard to case; false for an empty list.
    static bool ValueMatch(const QString& list, const QString& value);
    // Whether the cell of a check column shows ticked.
    bool isTicked(const QModelIndex& index) const;

signals:
    // A cell was clicked; in a check column after its toggle was posted.
    void CellClick(const QModelIndex& index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    friend class TCheckColumn;
    db::DataSetModel* dataModel() const;
    TCheckColumn* checkColumnAt(int section) const;
    bool toggle(const QModelIndex& index);
    void switchEditingOff();
    void restoreEditing();

    QHash<QString, TCheckColumn*> m_columns;   // by upper-case field name
    bool m_allowAppend = true;
    // The edit triggers as they were when a check column became current.
    std::optional<EditTriggers> m_savedTriggers;
    QPersistentModelIndex m_pressed;
};

} // namespace kh
