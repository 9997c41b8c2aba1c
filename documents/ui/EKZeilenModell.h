#pragma once
// The purchase line grid's model: the stored lines plus, while one is being
// typed, the new line at the end. Cells are typed as text (decimal comma)
// into the line's edit buffer; posting stays with the entry logic.

#include "documents/rules/DocumentRulesContext.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace kh::db { class DataSet; class Field; }

namespace kh {

class EKZeilenModell : public QAbstractTableModel
{
    Q_OBJECT
public:
    // columns: the fields of the grid's columns with their titles.
    EKZeilenModell(kh::db::DataSet& zeilen, QStringList felder, QStringList titel, QObject* parent = nullptr);
    ~EKZeilenModell() override;

    kh::db::DataSet& dataSet() const { return m_ds; }
    // The row the new line takes while it is inserted; -1 otherwise.
    int insertRow() const;
    // The grid row of the dataset's current line (the new line while inserting).
    int currentGridRow() const;
    QString fieldOfColumn(int column) const { return m_felder.value(column); }
    int columnOfField(const QString& field) const;

    // Whether a cell takes input (besides the field's own read-only flag).
    std::function<bool(int column)> editable;
    // Runs before a typed value is written (throws to refuse it) and after.
    std::function<void(const QString& field, const QVariant& value)> validate;
    std::function<void(const QString& field)> changed;
    // Background of a row (invalid: the grid's own).
    std::function<QVariant(int row)> background;
    // Text colour of a row (invalid: the grid's own).
    std::function<QVariant(int row)> foreground;
    // Text colour of a column title (invalid: the grid's own).
    std::function<QVariant(int column)> headerForeground;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Re-reads everything (after the dataset changed state or rows).
    void reset();

private:
    class Beobachter;
    QVariant wert(int row, int column) const;
    void merken();

    kh::db::DataSet& m_ds;
    QStringList m_felder;
    QStringList m_titel;
    std::unique_ptr<Beobachter> m_beobachter;
    // The current row's values as stored, taken while browsing: a new line's
    // buffer must not show on the row the cursor came from.
    int m_gemerkteZeile = -1;
    QVariantList m_gemerkt;
};

// A typed text as a value of the field's kind ("2,5" for numbers); empty text is NULL.
QVariant eingabeWert(const kh::db::Field& field, const QString& text);

} // namespace kh
